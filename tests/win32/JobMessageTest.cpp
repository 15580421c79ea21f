// The job dialogs' boxes: caption, icon, buttons and default button for each kind of message,
// and the OK box with a second button.
#include "tests/win32/Win32DialogDriver.h"

using namespace win32test;

namespace {

// Gives the boxes a real owner window. The owner is declared before its handle because members are
// initialised in that order. ShowJobMessage blocks until its box is closed, so each test queues
// the press in a ModalDriver first and checks what the driver saw afterwards.
class JobMessageTest : public testing::Test {
protected:
    const OwnerWindow m_owner;
    const HWND m_hOwner = m_owner.Handle();
};

TEST_F(JobMessageTest, EachKindShowsItsIconButtonsAndDefault)
{
    // The question appears twice so that both Yes and No are pressed. No is its default in both
    // rows, which shows that the answer follows the button pressed and not the default.
    const struct {
        JobMessage message;
        LPCWSTR pszIcon;
        int nDefault;
        int nPress;
        MessageAnswer answer;
    } cases[] = {
        {{u"Kein Verzeichnis angegeben", MessageButtons::ok, MessageIcon::exclamation, false},
         IDI_EXCLAMATION, IDOK, IDOK, MessageAnswer::ok},
        {{u"Sollen ...\nC:\\x\numbenannt werden ?", MessageButtons::yesNo, MessageIcon::question,
          true},
         IDI_QUESTION, IDNO, IDYES, MessageAnswer::yes},
        {{u"Sollen ...", MessageButtons::yesNo, MessageIcon::question, true}, IDI_QUESTION, IDNO,
         IDNO, MessageAnswer::no},
        {{u"Zugriff verweigert", MessageButtons::ok, MessageIcon::stop, false}, IDI_HAND, IDOK,
         IDOK, MessageAnswer::ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.message.strText));
        // A new driver for each case starts with no boxes, so exactly one must have been seen.
        ModalDriver driver(m_hOwner);
        driver.Answer(c.nPress);
        EXPECT_EQ(ShowJobMessage(m_hOwner, c.message), c.answer);
        ASSERT_EQ(driver.m_boxes.size(), 1u);
        const BoxSeen& box = driver.m_boxes[0];
        EXPECT_EQ(Utf8(box.strCaption), "JobMessageTest");
        EXPECT_EQ(box.strText, c.message.strText);
        // LoadIconW returns a shared handle for a system icon, so comparing handles is enough.
        EXPECT_EQ(box.hIcon, LoadIconW(nullptr, c.pszIcon));
        EXPECT_EQ(box.nDefaultId, c.nDefault);
    }
}

TEST_F(JobMessageTest, OkBoxWithASecondButtonAnswersWhichWasPressed)
{
    const JobMessage message{u"Fertig (Es wurden 2 Dateien umbenannt)", MessageButtons::ok,
                             MessageIcon::exclamation, false, u"Rückgängig machen"};
    for (const bool bExtra : {true, false}) {
        ModalDriver driver(m_hOwner);
        // The ids are looked up by button text while the box is open. Zero means not found, which
        // the checks below rule out.
        int nExtraId = 0;
        int nOkId = 0;
        driver.Then([&](HWND hBox) {
            nExtraId = ButtonWithText(hBox, u"Rückgängig machen");
            nOkId = ButtonWithText(hBox, u"OK");
            Press(hBox, bExtra ? nExtraId : nOkId);
        });
        EXPECT_EQ(ShowJobMessage(m_hOwner, message),
                  bExtra ? MessageAnswer::extra : MessageAnswer::ok);
        ASSERT_EQ(driver.m_boxes.size(), 1u);
        EXPECT_NE(nExtraId, 0);
        EXPECT_NE(nOkId, 0);
        EXPECT_EQ(Utf8(driver.m_boxes[0].strCaption), "JobMessageTest");
        EXPECT_NE(driver.m_boxes[0].strText.find(message.strText), std::u16string::npos);
        // OK stays the default beside the extra button, so Enter does not undo the work.
        EXPECT_EQ(driver.m_boxes[0].nDefaultId, nOkId);
    }
}

}  // namespace
