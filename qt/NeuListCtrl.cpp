// The preview list: a table view over a plain model of rows of texts.
#include "qt/NeuListCtrl.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QThreadPool>

namespace {
// Added to every measured text: room for the cell's padding and the grid line.
constexpr int kWidthMargin = 12;

// A character whose advance in a line of text is its advance alone, when neither shaping
// nor kerning is applied: no control character (a tab expands), no soft hyphen (hidden
// inside a line), nothing beyond the Latin blocks (marks, scripts that need shaping,
// surrogates).
bool IsTableChar(char16_t c, int nTableChars)
{
    return c >= 0x20 && c < nTableChars && !(c >= 0x7F && c <= 0x9F) && c != 0xAD;
}
}  // namespace

// Headers and rows as the list was given them. Rows of an open fill are stored but not yet
// announced: rowCount() tells only the rows the view has been told of.
class NeuListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_nShownRows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
    }
    QVariant data(const QModelIndex& index, int nRole) const override
    {
        if (nRole != Qt::DisplayRole || !index.isValid())
            return {};
        return m_rows[index.row()].value(index.column());
    }
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (nRole == Qt::DisplayRole)
            return m_headers.value(nSection);
        if (nRole == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

    void Reset(const QStringList& headers)
    {
        beginResetModel();
        m_headers = headers;
        QVector<QStringList> old;
        old.swap(m_rows);
        m_nShownRows = 0;
        endResetModel();
        // A hundred thousand rows take a while to free: not on the window's thread.
        if (old.size() > kFreeAwayFrom)
            QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.clear(); });
    }
    // Outside a fill: one row, announced at once.
    void AppendShown(const QStringList& cells)
    {
        beginInsertRows(QModelIndex(), m_nShownRows, m_nShownRows);
        m_rows.append(cells);
        m_nShownRows = static_cast<int>(m_rows.size());
        endInsertRows();
    }
    void AppendPending(const QStringList& cells) { m_rows.append(cells); }
    void AppendPending(QVector<QStringList>&& rows)
    {
        if (m_rows.isEmpty())
            m_rows = std::move(rows);
        else
            m_rows.append(rows);
    }
    // Announces all pending rows in one step. An empty view is simply reset, which costs
    // the view least.
    void ShowPending()
    {
        const int nTotal = static_cast<int>(m_rows.size());
        if (nTotal == m_nShownRows)
            return;
        if (m_nShownRows == 0) {
            beginResetModel();
            m_nShownRows = nTotal;
            endResetModel();
        } else {
            beginInsertRows(QModelIndex(), m_nShownRows, nTotal - 1);
            m_nShownRows = nTotal;
            endInsertRows();
        }
    }

    int StoredRows() const { return static_cast<int>(m_rows.size()); }
    QString Text(int nRow, int nColumn) const
    {
        if (nRow < 0 || nRow >= m_rows.size() || nColumn < 0 || nColumn >= m_headers.size())
            return {};
        return m_rows[nRow].value(nColumn);
    }

private:
    static constexpr qsizetype kFreeAwayFrom = 1000;

    QStringList m_headers;
    QVector<QStringList> m_rows;
    int m_nShownRows = 0;
};

CNeuListCtrl::CNeuListCtrl(QWidget* pParent)
    : QTableView(pParent), m_pModel(new NeuListModel(this)), m_fontMetrics(font())
{
    setModel(m_pModel);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control; the arrow keys move within it.
    setTabKeyNavigation(false);

    QHeaderView* pHeader = horizontalHeader();
    pHeader->setSectionsMovable(true);
    pHeader->setSectionsClickable(false);
    pHeader->setSortIndicatorShown(false);
    pHeader->setStretchLastSection(false);
    pHeader->setSectionResizeMode(QHeaderView::Interactive);
    pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Our widths may be smaller than the style's minimum (an empty header is 12 wide).
    pHeader->setMinimumSectionSize(0);

    QHeaderView* pRows = verticalHeader();
    pRows->hide();
    pRows->setSectionResizeMode(QHeaderView::Fixed);

    // The selection stays visible when the list loses the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);

    // Plain text without shaping and kerning, as a list shows file names: a text is then as
    // wide as the sum of its characters' advances, which lets a fill of 100,000 rows measure
    // its texts from a table instead of laying each one out.
    QFont plain = font();
    plain.setStyleStrategy(QFont::PreferNoShaping);
    plain.setKerning(false);
    setFont(plain);
    ApplyFontMetrics();
}

CNeuListCtrl::~CNeuListCtrl() = default;

void CNeuListCtrl::ApplyFontMetrics()
{
    const QFont& f = font();
    m_fontMetrics = QFontMetrics(f);
    auto pWidths = std::make_shared<NeuListWidths>();
    pWidths->m_bSumAdvances = (f.styleStrategy() & QFont::PreferNoShaping) && !f.kerning() &&
                              f.letterSpacing() == 0 && f.wordSpacing() == 0 &&
                              f.capitalization() == QFont::MixedCase;
    const QFontMetricsF metrics(f);
    for (int c = 0; c < NeuListWidths::kTableChars; ++c) {
        pWidths->m_arrAdvance64[c] =
            IsTableChar(static_cast<char16_t>(c), NeuListWidths::kTableChars)
                ? qRound(metrics.horizontalAdvance(QChar(static_cast<char16_t>(c))) * 64)
                : -1;
    }
    m_pWidths = std::move(pWidths);
    // Every row has the same height, so the view never asks a row for its size.
    const int nRowHeight = m_fontMetrics.height() + 4;
    verticalHeader()->setMinimumSectionSize(nRowHeight);
    verticalHeader()->setDefaultSectionSize(nRowHeight);
}

void CNeuListCtrl::changeEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::FontChange)
        ApplyFontMetrics();
    QTableView::changeEvent(pEvent);
}

int NeuListWidths::Measure(const QString& text) const
{
    if (!m_bSumAdvances)
        return -1;
    // Summed in 1/64 pixel and rounded once, as the text layout itself does.
    int64_t nSum64 = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= kTableChars || m_arrAdvance64[c] < 0)
            return -1;
        nSum64 += m_arrAdvance64[c];
    }
    return static_cast<int>((nSum64 + 32) >> 6) + kWidthMargin;
}

void NeuListRows::Add(QStringList cells)
{
    if (cells.isEmpty())
        return;
    if (widths.size() < cells.size())
        widths.resize(cells.size());
    bool bMeasured = true;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int nWidth = pWidths->Measure(cells[i]);
        if (nWidth < 0)
            bMeasured = false;
        else if (widths[i] < nWidth)
            widths[i] = nWidth;
    }
    if (!bMeasured)
        unmeasured.append(static_cast<int>(rows.size()));
    rows.append(std::move(cells));
}

int CNeuListCtrl::MeasuredWidth(const QString& text)
{
    const int nWidth = m_pWidths->Measure(text);
    return nWidth >= 0 ? nWidth : m_fontMetrics.horizontalAdvance(text) + kWidthMargin;
}

void CNeuListCtrl::ClearAll()
{
    m_pModel->Reset({});
    m_vecFillWidths.clear();
}

void CNeuListCtrl::SetColumns(const QStringList& headers)
{
    m_pModel->Reset(headers);
    m_vecFillWidths.resize(headers.size());
    for (int i = 0; i < headers.size(); ++i) {
        const int nWidth = MeasuredWidth(headers[i]);
        setColumnWidth(i, nWidth);
        m_vecFillWidths[i] = nWidth;
    }
}

void CNeuListCtrl::AddRow(const QStringList& cells)
{
    if (cells.isEmpty())
        return;
    const int nColumns = std::min(static_cast<int>(cells.size()), m_pModel->columnCount());
    if (m_bFilling) {
        m_pModel->AppendPending(cells);
        for (int i = 0; i < nColumns; ++i) {
            const int nWidth = MeasuredWidth(cells[i]);
            if (m_vecFillWidths[i] < nWidth)
                m_vecFillWidths[i] = nWidth;
        }
        return;
    }
    m_pModel->AppendShown(cells);
    for (int i = 0; i < nColumns; ++i) {
        const int nWidth = MeasuredWidth(cells[i]);
        if (columnWidth(i) < nWidth)
            setColumnWidth(i, nWidth);
    }
}

void CNeuListCtrl::AddRows(QVector<QStringList>&& rows)
{
    if (!m_bFilling) {
        for (const QStringList& cells : rows) AddRow(cells);
        return;
    }
    const int nModelColumns = m_pModel->columnCount();
    for (const QStringList& cells : rows) {
        const int nColumns = std::min(static_cast<int>(cells.size()), nModelColumns);
        for (int i = 0; i < nColumns; ++i) {
            const int nWidth = MeasuredWidth(cells[i]);
            if (m_vecFillWidths[i] < nWidth)
                m_vecFillWidths[i] = nWidth;
        }
    }
    // An empty row adds nothing, as with AddRow.
    rows.removeIf([](const QStringList& cells) { return cells.isEmpty(); });
    m_pModel->AppendPending(std::move(rows));
}

void CNeuListCtrl::AddMeasuredRows(NeuListRows&& rows)
{
    if (!m_bFilling || rows.pWidths != m_pWidths) {
        AddRows(std::move(rows.rows));
        return;
    }
    const int nModelColumns = m_pModel->columnCount();
    const int nColumns = std::min(static_cast<int>(rows.widths.size()), nModelColumns);
    for (int i = 0; i < nColumns; ++i) {
        if (m_vecFillWidths[i] < rows.widths[i])
            m_vecFillWidths[i] = rows.widths[i];
    }
    for (int nRow : rows.unmeasured) {
        const QStringList& cells = rows.rows[nRow];
        const int nCells = std::min(static_cast<int>(cells.size()), nModelColumns);
        for (int i = 0; i < nCells; ++i) {
            const int nWidth = MeasuredWidth(cells[i]);
            if (m_vecFillWidths[i] < nWidth)
                m_vecFillWidths[i] = nWidth;
        }
    }
    m_pModel->AppendPending(std::move(rows.rows));
}

void CNeuListCtrl::BeginFill()
{
    if (m_bFilling)
        return;
    m_bFilling = true;
    // The user may have dragged a column since the last fill; start from what is shown.
    const int nColumns = m_pModel->columnCount();
    m_vecFillWidths.resize(nColumns);
    for (int i = 0; i < nColumns; ++i) m_vecFillWidths[i] = columnWidth(i);
}

void CNeuListCtrl::EndFill()
{
    if (!m_bFilling)
        return;
    m_bFilling = false;
    m_pModel->ShowPending();
    for (int i = 0; i < m_vecFillWidths.size(); ++i) {
        if (columnWidth(i) != m_vecFillWidths[i])
            setColumnWidth(i, m_vecFillWidths[i]);
    }
}

int CNeuListCtrl::GetItemCount() const
{
    return m_pModel->StoredRows();
}

int CNeuListCtrl::GetColumnCount() const
{
    return m_pModel->columnCount();
}

QString CNeuListCtrl::GetItemText(int nRow, int nColumn) const
{
    return m_pModel->Text(nRow, nColumn);
}

int CNeuListCtrl::GetColumnWidth(int nColumn) const
{
    if (nColumn < 0 || nColumn >= m_pModel->columnCount())
        return 0;
    return m_bFilling ? m_vecFillWidths[nColumn] : columnWidth(nColumn);
}

void CNeuListCtrl::SetBusyText(const QString& text)
{
    if (text.isEmpty()) {
        if (m_pBusyLabel)
            m_pBusyLabel->hide();
        return;
    }
    if (!m_pBusyLabel) {
        m_pBusyLabel = new QLabel(viewport());
        m_pBusyLabel->setAlignment(Qt::AlignCenter);
        m_pBusyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pBusyLabel->setForegroundRole(QPalette::PlaceholderText);
    }
    m_pBusyLabel->setText(text);
    m_pBusyLabel->setGeometry(viewport()->rect());
    m_pBusyLabel->show();
}

QString CNeuListCtrl::BusyText() const
{
    return m_pBusyLabel ? m_pBusyLabel->text() : QString();
}

bool CNeuListCtrl::BusyTextVisible() const
{
    return m_pBusyLabel && m_pBusyLabel->isVisible();
}

QModelIndex CNeuListCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void CNeuListCtrl::resizeEvent(QResizeEvent* pEvent)
{
    QTableView::resizeEvent(pEvent);
    if (m_pBusyLabel)
        m_pBusyLabel->setGeometry(viewport()->rect());
}

void CNeuListCtrl::mousePressEvent(QMouseEvent* pEvent)
{
    const Qt::MouseButton button = pEvent->button();
    QWidget* pParent = parentWidget();
    if (pParent && (button == Qt::LeftButton || button == Qt::RightButton)) {
        // The event arrives in viewport coordinates; the parent gets the point in the
        // list's own coordinates, not converted to its own.
        const QPointF pos = viewport()->mapTo(this, pEvent->position());
        QMouseEvent copy(QEvent::MouseButtonPress, pos, pEvent->globalPosition(), button,
                         pEvent->buttons(), pEvent->modifiers(), pEvent->pointingDevice());
        QCoreApplication::sendEvent(pParent, &copy);
    }
    QTableView::mousePressEvent(pEvent);
}
