// A directory field: a line edit with a folder button beside it that opens the folder picker.
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

class DirectoryEdit : public QWidget {
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget* pParent = nullptr);

    QLineEdit* lineEdit() const { return m_pEdit; }
    QToolButton* browseButton() const { return m_pButton; }

    QString text() const;
    // Setting the text from the program reports a change like typing does.
    void setText(const QString& text);

    // Hands the folder button to a dialog: it then calls fn instead of opening the picker
    // and setting the text itself.
    void SetBrowseHandler(std::function<void()> fn);
    // Opens the folder picker at strStart; the picked folder, or an empty text on cancel.
    QString PickFolder(const QString& strStart);

signals:
    // Every change of the text: typed, set by the program or picked in the folder picker.
    void textChanged(const QString& text);

private:
    // Opens the folder picker at the field's directory; a picked folder replaces the text,
    // cancelling leaves it.
    void Browse();

    QLineEdit* m_pEdit;
    QToolButton* m_pButton;
    std::function<void()> m_browseHandler;
};
