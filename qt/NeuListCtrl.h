// The three-column preview list of both job dialogs: rows of texts, columns as wide as
// their widest text plus 12 pixels.
#pragma once

#include <array>
#include <memory>

#include <QFontMetrics>
#include <QStringList>
#include <QTableView>
#include <QVector>

class NeuListModel;
class QLabel;

// How the list measures texts, as a table of character advances made on the window's thread
// for the list's font and then read on any thread: a text of the table's characters alone is
// as wide as the sum of their advances; any other one has to be laid out, on the window's
// thread.
class NeuListWidths {
public:
    // Characters below this code are measured from the table.
    static constexpr int kTableChars = 0x250;

    // The width of the text plus the cell's margin; -1 when the table cannot tell it.
    int Measure(const QString& text) const;

private:
    friend class CNeuListCtrl;
    // True while the font lays out simple text as the plain sum of its advances.
    bool m_bSumAdvances = false;
    // Advances in 1/64 pixel; -1 for characters not measured from the table.
    std::array<int, kTableChars> m_arrAdvance64{};
};

// Rows made and measured away from the window (a preview's build), for AddMeasuredRows.
struct NeuListRows {
    explicit NeuListRows(std::shared_ptr<const NeuListWidths> pWidths) : pWidths(std::move(pWidths))
    {
    }
    // Appends one row (an empty one adds nothing) and measures its cells.
    void Add(QStringList cells);

    std::shared_ptr<const NeuListWidths> pWidths;
    QVector<QStringList> rows;
    QVector<int> widths;      // per cell position, the widest the table measured
    QVector<int> unmeasured;  // rows with a cell the table could not measure
};

class CNeuListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CNeuListCtrl(QWidget* pParent = nullptr);
    ~CNeuListCtrl() override;

    // Removes all columns and all rows.
    void ClearAll();
    // One left-aligned column per header, each as wide as its header text plus 12; then
    // removes all rows (also for an empty list of headers).
    void SetColumns(const QStringList& headers);
    // Appends one row; widens every column narrower than its new text plus 12. An empty
    // list adds nothing. Cells beyond the last column are kept but neither shown nor measured.
    void AddRow(const QStringList& cells);
    // Appends many rows as AddRow would, one after the other, but takes them over whole.
    void AddRows(QVector<QStringList>&& rows);
    // The same for rows measured where they were made: inside a fill only the cells the
    // table could not measure are measured here. Rows measured for another font are
    // measured again.
    void AddMeasuredRows(NeuListRows&& rows);
    // The list's measure for the font it has now.
    std::shared_ptr<const NeuListWidths> Widths() const { return m_pWidths; }

    // While a fill is pending (between BeginFill and EndFill) rows are collected without
    // telling the view row by row; EndFill shows them all at once. Widths are kept exactly
    // as AddRow keeps them. A second BeginFill or an EndFill without a fill does nothing.
    void BeginFill();
    void EndFill();

    // Rows and texts as added, pending ones of an open fill included. Out of range: empty text.
    int GetItemCount() const;
    int GetColumnCount() const;
    QString GetItemText(int nRow, int nColumn) const;
    // The width the column has, or will have at EndFill; 0 for a column that does not exist.
    int GetColumnWidth(int nColumn) const;

    // A note shown across the middle of the list (while its rows are being made); an empty
    // text hides it. The list keeps its size and its columns meanwhile.
    void SetBusyText(const QString& text);
    QString BusyText() const;
    bool BusyTextVisible() const;

protected:
    // Left and right presses reach the parent first, then select as usual.
    void mousePressEvent(QMouseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    // Home and End go to the first and the last row, as in a report list; a table would move
    // along the current row's columns, which with whole rows selected shows no move at all.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    // Width of a text in the list's font plus the margin.
    int MeasuredWidth(const QString& text);
    void ApplyFontMetrics();

    NeuListModel* m_pModel;
    QFontMetrics m_fontMetrics;
    std::shared_ptr<const NeuListWidths> m_pWidths;
    bool m_bFilling = false;
    // Column widths of an open fill, applied to the header once at EndFill.
    QVector<int> m_vecFillWidths;
    QLabel* m_pBusyLabel = nullptr;  // made when first shown
};
