// The preview list: column widths, rows, the batched fill, click forwarding and view set-up.
#include <thread>

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QtTest>

#include "qt/NeuListCtrl.h"

namespace {
// Records every mouse press it is sent, and whether the list's row was already selected then.
class RecordingParent : public QWidget {
public:
    // What the parent knew at the moment of one press. The values are copied out because the event
    // object can't be relied on once the handler has returned.
    struct Press {
        QPointF pos;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool bRowSelectedAlready;
    };

    CNeuListCtrl* m_pList = nullptr;
    // Both fields must be set before a press arrives: the handler dereferences m_pList unchecked,
    // and -1 matches no row, so bRowSelectedAlready would simply stay false.
    int m_nWatchedRow = -1;
    QList<Press> m_presses;

protected:
    // Asks the selection model while the press is still being delivered, which is how
    // ClickReachesParentFirst tells "parent first" from "list first". The position is stored
    // exactly as received, without mapping, so the test can check whose coordinates it is in.
    void mousePressEvent(QMouseEvent* pEvent) override
    {
        const bool bSelected =
            m_pList->selectionModel()->isRowSelected(m_nWatchedRow, QModelIndex());
        m_presses.append({pEvent->position(), pEvent->button(), pEvent->modifiers(), bSelected});
        pEvent->accept();
    }
};

// The expected text width, measured by Qt independently of the list's own measuring. It reads the
// list's font at call time, so after setFont() the same call yields the new expectation.
int Advance(const CNeuListCtrl& list, const QString& text)
{
    return QFontMetrics(list.font()).horizontalAdvance(text);
}

QList<int> Widths(const CNeuListCtrl& list)
{
    QList<int> widths;
    for (int i = 0; i < list.GetColumnCount(); ++i) widths << list.GetColumnWidth(i);
    return widths;
}

// Reads back through the list's own getters. Every row comes out with GetColumnCount() cells,
// however many were passed to AddRow: further cells aren't read, and a short row is asked for its
// absent ones too.
QList<QStringList> Rows(const CNeuListCtrl& list)
{
    QList<QStringList> rows;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        QStringList row;
        for (int c = 0; c < list.GetColumnCount(); ++c) row << list.GetItemText(r, c);
        rows << row;
    }
    return rows;
}

// What the view itself shows, through its model.
QList<QStringList> ShownRows(const CNeuListCtrl& list)
{
    // Compared beside Rows(), this catches rows that the list counts but its model doesn't hand to
    // the view. The tests call it only outside a fill.
    QList<QStringList> rows;
    const QAbstractItemModel* pModel = list.model();
    for (int r = 0; r < pModel->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < pModel->columnCount(); ++c)
            row << pModel->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

const QStringList kRenameHeaders{"Änderungsdatum", "Originaldateiname", "Neuer Dateiname"};
}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs first and fills a
// table, and the test of the same name then runs once per table row, fetching its values with
// QFETCH. Each test builds its own list, so no state passes from one to the next.
class NeuListCtrlTest : public QObject {
    Q_OBJECT
private slots:
    void SetColumnsSizesToHeaders_data();
    void SetColumnsSizesToHeaders();
    void AddRowWidensOnly_data();
    void AddRowWidensOnly();
    void SetColumnsResetsWidthsAndRows();
    void EmptyRowAddsNothingAndOrderIsKept();
    void ClearAllRemovesEverything();
    void FillGivesSameRowsAndWidthsAsAddRow_data();
    void FillGivesSameRowsAndWidthsAsAddRow();
    void FillStartsFromWidthTheUserDragged();
    void RowsMeasuredOnAnotherThreadGiveTheSameWidths_data();
    void RowsMeasuredOnAnotherThreadGiveTheSameWidths();
    void TextWidthIsTheLayoutWidth_data();
    void TextWidthIsTheLayoutWidth();
    void RandomTextWidthsAreTheLayoutWidths();
    void WidthsFollowAFontChange_data();
    void WidthsFollowAFontChange();
    void ClickReachesParentFirst_data();
    void ClickReachesParentFirst();
    void ViewSettings();
};

void NeuListCtrlTest::SetColumnsSizesToHeaders_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("rename dialog") << kRenameHeaders;
    QTest::newRow("set-date dialog")
        << QStringList{"Dateiname", "gebildetes Änderungsdatum", "Status"};
    QTest::newRow("empty header") << QStringList{""};
    QTest::newRow("empty between") << QStringList{"A", "", "WWWWWWWWWW"};
}

void NeuListCtrlTest::SetColumnsSizesToHeaders()
{
    QFETCH(QStringList, headers);
    CNeuListCtrl list;
    // Added before any columns are set, so that SetColumns has something to discard. The zero
    // counts below would prove nothing on a fresh list.
    list.AddRow({"a row that must go away"});
    list.SetColumns(headers);
    QCOMPARE(list.GetColumnCount(), headers.size());
    QCOMPARE(list.GetItemCount(), 0);
    QCOMPARE(list.model()->rowCount(), 0);
    for (int i = 0; i < headers.size(); ++i) {
        // The rule behind all width checks here: a column is as wide as its text's advance plus 12
        // pixels.
        QCOMPARE(list.GetColumnWidth(i), Advance(list, headers[i]) + 12);
        QCOMPARE(list.model()->headerData(i, Qt::Horizontal).toString(), headers[i]);
        const auto align = list.model()
                               ->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole)
                               .value<Qt::Alignment>();
        // Tested as a bit, not for equality, because the alignment may also carry a vertical flag.
        QVERIFY(align & Qt::AlignLeft);
    }
    // An empty text has advance 0, so here the width is the bare 12, a check that doesn't depend
    // on the font or on Advance().
    if (headers == QStringList{""})
        QCOMPARE(list.GetColumnWidth(0), 12);
}

void NeuListCtrlTest::AddRowWidensOnly_data()
{
    // Rows added to the columns "A" and "B"; each column ends as wide as its widest text.
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::newRow("wider text widens")
        << QList<QStringList>{{"05.03.2011 14:07:09", "IMG_012345.JPG"}};
    QTest::newRow("shorter later text keeps the width")
        << QList<QStringList>{{"a much longer first text", "x"}, {"short", "y"}};
    QTest::newRow("longer later text widens again")
        << QList<QStringList>{{"short", "x"}, {"a much longer later text", "y"}};
    QTest::newRow("narrower than header") << QList<QStringList>{{"i", "i"}};
    // Column B gets no cell at all and has to keep the width of its header.
    QTest::newRow("row shorter than columns") << QList<QStringList>{{"only the first cell"}};
    QTest::newRow("umlauts and wide characters")
        << QList<QStringList>{{"Ärger_ÜÖß.txt", "写真_2011.jpg"}};
}

void NeuListCtrlTest::AddRowWidensOnly()
{
    QFETCH(QList<QStringList>, rows);
    CNeuListCtrl list;
    const QStringList headers{"A", "B"};
    list.SetColumns(headers);
    // Starts at the header widths and is only ever raised, mirroring the rule under test. With
    // {"short", "x"} followed by a longer text, column 0 grows twice; with {"i", "i"} the header
    // may stay the wider one.
    QList<int> expected{Advance(list, "A") + 12, Advance(list, "B") + 12};
    for (const QStringList& row : rows) {
        list.AddRow(row);
        // Goes by the row's own length, so a short row leaves the later expectations alone. Rows
        // in the table may have at most two cells, as expected has only two entries.
        for (int i = 0; i < row.size(); ++i)
            expected[i] = std::max(expected[i], Advance(list, row[i]) + 12);
        QCOMPARE(Widths(list), expected);
    }
    QCOMPARE(list.GetItemCount(), rows.size());
}

void NeuListCtrlTest::SetColumnsResetsWidthsAndRows()
{
    CNeuListCtrl list;
    list.SetColumns(kRenameHeaders);
    list.AddRow({"a very very long date text", "a very very long old name", "new"});
    // Makes sure that the row really widened the column; otherwise the reset checked below could
    // pass without anything having been reset.
    QVERIFY(list.GetColumnWidth(0) > Advance(list, kRenameHeaders[0]) + 12);

    list.SetColumns(kRenameHeaders);
    QCOMPARE(list.GetItemCount(), 0);
    QCOMPARE(list.model()->rowCount(), 0);
    for (int i = 0; i < kRenameHeaders.size(); ++i)
        QCOMPARE(list.GetColumnWidth(i), Advance(list, kRenameHeaders[i]) + 12);

    // An empty set of headers leaves neither columns nor rows.
    list.AddRow({"x", "y", "z"});
    list.SetColumns({});
    QCOMPARE(list.GetColumnCount(), 0);
    QCOMPARE(list.GetItemCount(), 0);
    QCOMPARE(list.model()->columnCount(), 0);
}

void NeuListCtrlTest::EmptyRowAddsNothingAndOrderIsKept()
{
    CNeuListCtrl list;
    list.SetColumns(kRenameHeaders);
    const QList<int> widths = Widths(list);
    list.AddRow({});
    QCOMPARE(list.GetItemCount(), 0);
    QCOMPARE(list.model()->rowCount(), 0);
    QCOMPARE(Widths(list), widths);

    const QList<QStringList> rows{{"1", "first", "a"}, {"2", "second", "b"}, {"3", "third", "c"}};
    for (const QStringList& row : rows) {
        list.AddRow(row);
        // An empty row after every real one: six calls must still give three rows, with no gaps
        // and in the same order.
        list.AddRow({});
    }
    QCOMPARE(Rows(list), rows);
    QCOMPARE(ShownRows(list), rows);
    QCOMPARE(list.GetItemText(0, 1), QString("first"));
    // Row 3 and column 3 are each one past the end. Such a request answers with an empty string.
    QCOMPARE(list.GetItemText(3, 0), QString());
    QCOMPARE(list.GetItemText(0, 3), QString());
}

void NeuListCtrlTest::ClearAllRemovesEverything()
{
    CNeuListCtrl list;
    list.SetColumns(kRenameHeaders);
    list.AddRow({"1", "2", "3"});
    list.ClearAll();
    QCOMPARE(list.GetColumnCount(), 0);
    QCOMPARE(list.GetItemCount(), 0);
    QCOMPARE(list.model()->columnCount(), 0);
    QCOMPARE(list.model()->rowCount(), 0);
}

void NeuListCtrlTest::FillGivesSameRowsAndWidthsAsAddRow_data()
{
    // Rows added one by one before the fill, then rows added inside BeginFill/EndFill.
    QTest::addColumn<int>("nBefore");
    QTest::addColumn<int>("nInFill");
    QTest::newRow("fill into an empty list") << 0 << 500;
    QTest::newRow("fill after single rows") << 7 << 300;
    QTest::newRow("empty fill") << 5 << 0;
}

void NeuListCtrlTest::FillGivesSameRowsAndWidthsAsAddRow()
{
    QFETCH(int, nBefore);
    QFETCH(int, nInFill);
    QList<QStringList> rows;
    for (int i = 0; i < nBefore + nInFill; ++i) {
        // Widths rise and fall through the rows so that the maximum is somewhere inside.
        const QString name = QString("IMG_%1%2.JPG").arg(i).arg(QString((i * 7) % 23, QChar('W')));
        // The minute is padded to two digits, so i = 7 gives "14:07:09". The name carries (i * 7)
        // % 23 letters W: 21 for i = 3, but 5 for i = 4. Every third row has an empty last cell.
        rows << QStringList{QString("05.03.2011 14:%1:09").arg(i % 60, 2, 10, QChar('0')), name,
                            (i % 3 == 0) ? QString() : "2011.03.05_" + name};
    }
    // One short row per case. With nBefore = 0 it is row 0, inside the fill; with 7 it is row 3
    // and with 5 row 2, both added before it.
    rows[nBefore / 2] = QStringList{"only one cell"};

    // The reference: the same rows added one at a time, with no fill.
    CNeuListCtrl single;
    single.SetColumns(kRenameHeaders);
    for (const QStringList& row : rows) single.AddRow(row);

    CNeuListCtrl batched;
    batched.SetColumns(kRenameHeaders);
    for (int i = 0; i < nBefore; ++i) batched.AddRow(rows[i]);
    batched.BeginFill();
    for (int i = nBefore; i < rows.size(); ++i) {
        batched.AddRow(rows[i]);
        batched.AddRow({});
    }
    // Inside the fill the list already answers with all rows and the coming widths.
    QCOMPARE(batched.GetItemCount(), rows.size());
    QCOMPARE(Widths(batched), Widths(single));
    batched.EndFill();

    QCOMPARE(Rows(batched), Rows(single));
    QCOMPARE(ShownRows(batched), ShownRows(single));
    QCOMPARE(batched.model()->rowCount(), rows.size());
    QCOMPARE(Widths(batched), Widths(single));
    // GetColumnWidth() was compared above; columnWidth() is the table view's own value, so this
    // shows that EndFill really applied the widths to the view.
    for (int i = 0; i < kRenameHeaders.size(); ++i)
        QCOMPARE(batched.columnWidth(i), single.columnWidth(i));
}

void NeuListCtrlTest::FillStartsFromWidthTheUserDragged()
{
    CNeuListCtrl list;
    list.SetColumns(kRenameHeaders);
    list.setColumnWidth(1, 400);  // as if the user had dragged the header
    list.BeginFill();
    list.AddRow({"x", "y", "z"});
    list.EndFill();
    // "y" needs far less than 400, so the column keeps its width only if the fill starts from the
    // view's current widths and not from those of the headers.
    QCOMPARE(list.GetColumnWidth(1), 400);
    QCOMPARE(list.GetColumnWidth(0), Advance(list, kRenameHeaders[0]) + 12);
}

void NeuListCtrlTest::RowsMeasuredOnAnotherThreadGiveTheSameWidths_data()
{
    QTest::addColumn<bool>("bFontChanged");  // the list's font changes after the measuring
    QTest::newRow("same font") << false;
    QTest::newRow("font changed meanwhile") << true;
}

// Rows measured on a build's thread with the list's measure show with the widths AddRow
// gives them, texts the table cannot measure (laid out on the window's thread) among them.
void NeuListCtrlTest::RowsMeasuredOnAnotherThreadGiveTheSameWidths()
{
    QFETCH(bool, bFontChanged);
    const QStringList texts{"05.03.2011 14:07:09",
                            "2011.03.05_14.07.09_IMG_012345.JPG",
                            "写真_2011年_sehr_lang_länger_am_längsten.jpg",
                            "a\tb",
                            "Cafe\u0301.txt",
                            "Änderungsdatum_Größe.txt",
                            "x"};
    QList<QStringList> rows;
    for (int i = 0; i < 200; ++i) {
        // The three strides put different texts side by side: i = 4 picks texts 4, 1 and 0. The
        // fourth cell has no column, and must not disturb the widths of the three that exist.
        rows << QStringList{texts[i % texts.size()], texts[(i / 3) % texts.size()],
                            texts[(i * 5 + 1) % texts.size()], "beyond the last column"};
    }
    CNeuListCtrl batched;
    batched.SetColumns(kRenameHeaders);
    // The measure is taken from the list here, on the window's thread and after SetColumns; the
    // other thread only calls Add on it. In the second case it therefore still belongs to the old
    // font.
    NeuListRows measured(batched.Widths());
    // Joined at once, so the thread is finished with rows and measured before this thread touches
    // them again. That is why no lock is needed.
    std::thread([&]() {
        for (const QStringList& row : rows) measured.Add(row);
        measured.Add({});
    }).join();
    // Guards the test itself: at least one text must have been left for the window's thread to lay
    // out, or that path would go untested.
    QVERIFY(!measured.unmeasured.isEmpty());
    // Changes the font between measuring and adding. The widths in measured are now out of date,
    // yet the result must equal that of a list which had the new font from the start.
    if (bFontChanged) {
        QFont big = batched.font();
        big.setPointSize(big.pointSize() * 2);
        batched.setFont(big);
        batched.SetColumns(kRenameHeaders);
    }
    batched.BeginFill();
    batched.AddMeasuredRows(std::move(measured));
    batched.EndFill();

    CNeuListCtrl single;
    // Set before SetColumns, so that the headers of the reference are measured in the same font as
    // well.
    single.setFont(batched.font());
    single.SetColumns(kRenameHeaders);
    for (const QStringList& row : rows) single.AddRow(row);
    QCOMPARE(Rows(batched), Rows(single));
    QCOMPARE(ShownRows(batched), ShownRows(single));
    QCOMPARE(Widths(batched), Widths(single));
}

void NeuListCtrlTest::TextWidthIsTheLayoutWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("date") << "05.03.2011 14:07:09";
    QTest::newRow("new name") << "2011.03.05_14.07.09_IMG_012345.JPG";
    // Kerning and ligatures make a laid-out text differ from the sum of its single characters'
    // widths, so adding those up would not be enough here.
    QTest::newRow("pairs that fonts kern") << "AVATAR To Wa LT yY fi ff";
    QTest::newRow("umlauts") << "Änderungsdatum_Größe_ÜÖÄ.txt";
    QTest::newRow("CJK") << "写真_2011年.jpg";
    QTest::newRow("combining mark") << "Cafe\u0301.txt";
    QTest::newRow("tab") << "a\tb";
    QTest::newRow("soft hyphen") << "Datei\u00ADname";
    // Two UTF-16 units that form one character; measuring each unit by itself would give a wrong
    // width.
    QTest::newRow("emoji (surrogate pair)") << "Bild_\U0001F600.png";
    QTest::newRow("undecodable byte shown") << "Bild_\uFFFD.png";
    QTest::newRow("Greek and Cyrillic") << "Ωμέγα_Привет.txt";
    QTest::newRow("Arabic") << "ملف_2011.txt";
}

// The width of a cell is that of the text laid out in the list's font, whatever the text.
void NeuListCtrlTest::TextWidthIsTheLayoutWidth()
{
    QFETCH(QString, text);
    CNeuListCtrl list;
    // The empty header takes only the 12 pixels of margin, so the cell's text alone decides the
    // width.
    list.SetColumns({""});
    list.AddRow({text});
    QCOMPARE(list.GetColumnWidth(0), Advance(list, text) + 12);
}

void NeuListCtrlTest::RandomTextWidthsAreTheLayoutWidths()
{
    CNeuListCtrl list;
    // A fixed seed gives the same 3000 texts on each run, so a failure can be repeated.
    QRandomGenerator rng(20110305);
    const QString kKerned = "AVTofiflWaLTyY.,'\"-";
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int nLength = 1 + static_cast<int>(rng.bounded(40));
        for (int k = 0; k < nLength; ++k) {
            // A quarter of the characters come from the kerning set, a quarter from 0x20 to 0x7E
            // and half from 0xA0 to 0x24F. bounded() excludes its upper limit, which keeps out the
            // control characters from 0x7F to 0x9F.
            const quint32 nPick = rng.bounded(4);
            if (nPick == 0)
                text += kKerned[rng.bounded(static_cast<int>(kKerned.size()))];
            else if (nPick == 1)
                text += QChar(char16_t(0x20 + rng.bounded(0x5F)));
            else
                text += QChar(char16_t(0xA0 + rng.bounded(0x250 - 0xA0)));
        }
        // Resets the width for every text. Columns only widen as rows are added, so without this a
        // short text would be compared with the longest one before it.
        list.SetColumns({""});
        list.AddRow({text});
        QVERIFY2(list.GetColumnWidth(0) == Advance(list, text) + 12, qPrintable(text));
    }
}

void NeuListCtrlTest::WidthsFollowAFontChange_data()
{
    QTest::addColumn<bool>("bFreshFont");
    QTest::newRow("list's font enlarged") << false;
    QTest::newRow("another font set") << true;
}

void NeuListCtrlTest::WidthsFollowAFontChange()
{
    QFETCH(bool, bFreshFont);
    const QString text = "AVATAR 05.03.2011 14:07:09 fi";
    CNeuListCtrl list;
    list.SetColumns(kRenameHeaders);
    list.AddRow({text, "b", "c"});
    // If this family isn't installed, Qt substitutes another. The test still holds, because the
    // expected widths are measured in whatever font the list has.
    QFont big = bFreshFont ? QFont("DejaVu Serif") : list.font();
    big.setPointSize(big.pointSize() * 3);
    list.setFont(big);
    list.SetColumns(kRenameHeaders);
    list.AddRow({text, "b", "c"});
    QCOMPARE(list.GetColumnWidth(0), Advance(list, text) + 12);
    QCOMPARE(list.GetColumnWidth(2), Advance(list, kRenameHeaders[2]) + 12);
    // The checks above would also pass if the list had ignored the new font, since Advance() asks
    // the list for it. This one compares with the default font, so the header must really have
    // grown.
    QVERIFY(list.GetColumnWidth(2) >
            QFontMetrics(QFont()).horizontalAdvance(kRenameHeaders[2]) + 12);
}

void NeuListCtrlTest::ClickReachesParentFirst_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers();
    QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers();
    QTest::newRow("left with shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void NeuListCtrlTest::ClickReachesParentFirst()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    RecordingParent parent;
    auto* pLayout = new QVBoxLayout(&parent);
    // The margins move the list away from the parent's origin. Without them, list and parent
    // coordinates would coincide and the check that tells them apart would fail.
    pLayout->setContentsMargins(30, 40, 30, 30);
    auto* pList = new CNeuListCtrl(&parent);
    pLayout->addWidget(pList);
    parent.m_pList = pList;
    parent.m_nWatchedRow = 2;
    pList->SetColumns(kRenameHeaders);
    for (int i = 0; i < 5; ++i) pList->AddRow({QString::number(i), "name", "new name"});
    parent.resize(500, 300);
    parent.show();
    // Until the window is shown, the layout may not have placed the list, and the cell's rectangle
    // below could be wrong.
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // Row 2 is the watched row. visualRect() answers in viewport coordinates, which is what a
    // click sent to the viewport needs.
    const QPoint inViewport = pList->visualRect(pList->model()->index(2, 1)).center();
    QTest::mouseClick(pList->viewport(), button, modifiers, inViewport);

    // Exactly one: the press is forwarded, but must not reach the parent a second time by ordinary
    // propagation.
    QCOMPARE(parent.m_presses.size(), 1);
    const RecordingParent::Press& press = parent.m_presses[0];
    QCOMPARE(press.button, button);
    QCOMPARE(press.modifiers, modifiers);
    // The point is the list's own, not the parent's nor the viewport's.
    QCOMPARE(press.pos.toPoint(), pList->viewport()->mapTo(pList, inViewport));
    QVERIFY(press.pos.toPoint() != pList->viewport()->mapTo(&parent, inViewport));
    // Not selected when the parent heard of the press, selected once the click is over: the parent
    // comes first, and the list still does its own handling, for the right button too.
    QVERIFY(!press.bRowSelectedAlready);
    QVERIFY(pList->selectionModel()->isRowSelected(2, QModelIndex()));
}

void NeuListCtrlTest::ViewSettings()
{
    CNeuListCtrl list;
    list.SetColumns(kRenameHeaders);
    QVERIFY(list.showGrid());
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(list.horizontalHeader()->sectionsMovable());
    QVERIFY(!list.isSortingEnabled());
    QVERIFY(!list.horizontalHeader()->sectionsClickable());
    QVERIFY(!list.horizontalHeader()->stretchLastSection());
    QCOMPARE(list.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // isVisible() is false for everything in a window that was never shown, as here; isHidden() is
    // what proves that the header was hidden explicitly.
    QVERIFY(!list.verticalHeader()->isVisible() && list.verticalHeader()->isHidden());
    QCOMPARE(list.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(!list.wordWrap());
    QCOMPARE(list.textElideMode(), Qt::ElideNone);
    // Equal colours in both groups keep the selected row looking the same when the window loses
    // the focus.
    QCOMPARE(list.palette().color(QPalette::Inactive, QPalette::Highlight),
             list.palette().color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(list.palette().color(QPalette::Inactive, QPalette::HighlightedText),
             list.palette().color(QPalette::Active, QPalette::HighlightedText));
    // Rows are tall enough for the font.
    list.AddRow({"x", "y", "z"});
    QVERIFY(list.rowHeight(0) >= QFontMetrics(list.font()).height());
}

// Supplies main() with an application object, which the widgets need. The moc include below is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(NeuListCtrlTest)
#include "NeuListCtrlTest.moc"
