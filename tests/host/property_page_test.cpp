// The property page of the template names over a control: the names shown,
// the mapped property focused with its file asked for, typing and choosing
// make the page dirty, Apply writes both names, the open button runs nothing.
#include "host/property_page.h"

#include "platform/win/files.h"
#include "tests/host/control_fixture.h"

namespace cf::test {
namespace {

using host::CPropXlsName;

// The control and the page meet through a stored choice: MapPropertyToPage tells the control which
// property is wanted, and Open, which takes no argument, later focuses the edit for it. Edits stay
// in the page and mark it dirty until Apply writes them to the control. The tests stand in for the
// file dialog with a callback and read the results through the control's own getters.
class PropertyPage : public ControlTest {
 protected:
  // Maps a property to the page as a development environment does.
  void Map(DISPID id) {
    CLSID page{};
    ASSERT_EQ(control->MapPropertyToPage(id, &page), S_OK);
  }
  // The getter is passed as a member pointer, so one helper reads either name.
  std::string Name(HRESULT (CSheetcast::*get)(BSTR*)) {
    Bstr name;
    (control.Get()->*get)(name.Put());
    return U8(name.View());
  }
};

TEST_F(PropertyPage, TheMappedPropertyIsFocusedAndItsFileAskedForAtOnce) {
  ASSERT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
  std::vector<std::string> asked;
  std::optional<std::string> answer;  // cancel first
  int statusCalls = 0;
  // Both callbacks capture by reference, so changing answer later changes what the next dialog
  // returns. An empty optional means cancel.
  CPropXlsName page([&](const std::string& initial) { asked.push_back(initial); return answer; },
                    [&] { ++statusCalls; });
  ASSERT_EQ(page.SetObjects(static_cast<ISheetcast*>(control.Get())), S_OK);

  Map(101);
  EXPECT_EQ(page.Open(), CPropXlsName::kEmbedNameEdit);
  EXPECT_EQ(page.EditText(CPropXlsName::kFileNameEdit), templ);
  EXPECT_EQ(asked, std::vector<std::string>{""}) << "the embed name's dialog, with its text";
  EXPECT_FALSE(page.IsDirty()) << "a cancelled dialog changes nothing";
  EXPECT_EQ(statusCalls, 0);

  Map(100);
  answer = scratch.File("chosen.xlsx");
  EXPECT_EQ(page.Open(), CPropXlsName::kFileNameEdit);
  // The dialog starts from the text of the focused edit, here the template's path. The chosen path
  // then replaces it and makes the page dirty.
  EXPECT_EQ(asked.back(), templ);
  EXPECT_EQ(page.EditText(CPropXlsName::kFileNameEdit), *answer);
  EXPECT_TRUE(page.IsDirty());
  EXPECT_EQ(statusCalls, 1);
}

TEST_F(PropertyPage, ApplyWritesBothNamesAndTheOpenButtonOnlyRecordsTheName) {
  CPropXlsName page;
  ASSERT_EQ(page.SetObjects(static_cast<ISheetcast*>(control.Get())), S_OK);
  page.Open();
  page.EditChanged(CPropXlsName::kFileNameEdit, templ);
  EXPECT_TRUE(page.IsDirty());
  // A shell would run this text and create the file "ran", so the absence of that file shows that
  // the button only kept the name.
  page.EditChanged(CPropXlsName::kEmbedNameEdit, "; touch " + scratch.File("ran"));
  page.Command(CPropXlsName::kEmbedNameOpen);
  EXPECT_EQ(page.LastOpened(), "; touch " + scratch.File("ran"));
  EXPECT_FALSE(cf::FileExists(scratch.File("ran"))) << "no program runs on a typed text";
  EXPECT_EQ(page.Apply(), S_OK);
  EXPECT_FALSE(page.IsDirty());
  EXPECT_EQ(Name(&CSheetcast::get_FileName), templ);
  EXPECT_EQ(Name(&CSheetcast::get_EmbedName), "; touch " + scratch.File("ran")) << "both names are written";
  // Applying once does not use up the page: a later edit is written by the next Apply.
  page.EditChanged(CPropXlsName::kEmbedNameEdit, templ);
  EXPECT_EQ(page.Apply(), S_OK);
  EXPECT_EQ(Name(&CSheetcast::get_EmbedName), templ);
}

TEST_F(PropertyPage, AnObjectThatIsNoControlIsRefused) {
  CPropXlsName page;
  EXPECT_EQ(page.SetObjects(nullptr), E_POINTER);
  // The cell object has IDispatch but not the control's interface, so the page must ask for that
  // interface and not settle for any dispatch object.
  const ComPtr<IDispatch> cell = [&] {
    IDispatch* c = nullptr;
    control->GetXlsCell(&c);
    return ComPtr<IDispatch>(c);
  }();
  EXPECT_EQ(page.SetObjects(cell.Get()), E_NOINTERFACE);
  page.Open();
  // With no control accepted, there is nothing to write and Apply still succeeds.
  EXPECT_EQ(page.Apply(), S_OK);
}

}  // namespace
}  // namespace cf::test
