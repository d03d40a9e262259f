// The editors' resources, and the Light Editor run as a user reaches it: Edit > Light on the
// selected lamps of a fixture project, its real modal dialog driven by posted messages.
#include <string.h>
#include <functional>
#include "project_kit.h"
#include "rcore.h"
#include "bitmap_kit.h"
#include "../anyfile/dialogscript.h"
#include <commctrl.h>

// Creates the dialogs from their templates with a procedure that does nothing, so what is checked
// is the resource itself: captions, control ids, window classes and style bits. A control
// renumbered in the resource script fails here before the editor code that looks it up by id can
// misbehave.
TEST(EditorResources, TheDialogsCarryTheirControlsAndTheIconsAndBitmapLoad)
{
    // A null name gives the running executable, so the dialogs, icons and bitmap have to be linked
    // into the test program itself.
    HMODULE module = GetModuleHandleA(nullptr);
    // One expected control. A style of 0 makes the style check pass trivially, leaving presence
    // and class as the things tested for that row.
    struct Control {
        int dialog, id;
        const char* cls;
        DWORD style;        // bits that must be set
    } controls[] = {
        {101, 1015, "Edit", 0}, {101, 1007, "Button", BS_AUTORADIOBUTTON}, {101, 1008, "Button", BS_AUTORADIOBUTTON},
        {101, 1009, "Button", BS_AUTORADIOBUTTON}, {101, 1002, "Edit", 0}, {101, 1010, TRACKBAR_CLASSA, 0},
        {101, 1018, "Button", BS_OWNERDRAW}, {101, 1016, "Button", 0}, {101, 1003, "Edit", 0},
        {101, 1011, TRACKBAR_CLASSA, 0}, {101, 1005, "Static", 0}, {101, 1012, "Button", 0},
        {101, 1013, "Button", 0}, {101, 57670, "Button", 0},
        {114, 1010, "Edit", 0}, {114, 1001, "Edit", 0}, {114, 1009, "Edit", 0}, {114, 1040, "Static", 0},
        {114, 1041, "Static", 0}, {114, 1042, "Static", 0}, {114, 1011, "Button", BS_AUTO3STATE},
        {114, 1014, "Button", 0}, {114, 1013, "Button", 0}, {114, 57670, "Button", 0},
        {109, 1027, "Edit", 0}, {109, 1000, "ComboBox", CBS_DROPDOWNLIST | CBS_SORT}, {109, 1035, TRACKBAR_CLASSA, 0},
        {109, 1034, TRACKBAR_CLASSA, 0}, {109, 1004, TRACKBAR_CLASSA, 0}, {109, 1005, TRACKBAR_CLASSA, 0},
        {109, 1061, "Button", BS_AUTORADIOBUTTON}, {109, 1062, "Button", BS_AUTORADIOBUTTON},
        {109, 1001, "Button", BS_OWNERDRAW}, {109, 1016, "Button", 0}, {109, 1026, "Edit", ES_READONLY},
        {109, 1043, "Button", 0}, {109, 1006, "Static", SS_ETCHEDFRAME}, {109, 1018, "Button", 0},
        {119, 1026, "Edit", ES_READONLY}, {119, 1039, "Button", BS_AUTORADIOBUTTON},
        {119, 1005, "Button", BS_AUTORADIOBUTTON}, {119, 1021, "Button", BS_AUTOCHECKBOX},
        {119, 1023, "Button", BS_AUTOCHECKBOX}, {119, 1022, "Button", BS_AUTOCHECKBOX}, {119, 1028, "Edit", 0},
        {119, 1029, "Edit", 0}, {119, 1044, "Static", 0}, {119, 1045, "Static", 0},
    };
    // The trackbar class has to be registered before the templates that use it are created; with
    // an unknown control class, CreateDialogParamA normally fails and returns null.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    const struct {
        int id;
        const char* caption;
    } dialogs[] = {{101, "Light Editor"}, {114, "3D Part Editor"}, {109, "Material Editor"}, {119, "Texture Settings"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.id);
        HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(d.id), nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(DialogScript::Text(dialog), d.caption);
        for (const Control& c : controls) {
            if (c.dialog != d.id)
                continue;
            SCOPED_TRACE(c.id);
            HWND item = GetDlgItem(dialog, c.id);
            ASSERT_NE(item, nullptr);
            char cls[64] = "";
            GetClassNameA(item, cls, sizeof cls);
            // Window class names are case-insensitive in Windows, so the comparison is too.
            EXPECT_EQ(lstrcmpiA(cls, c.cls), 0) << cls;
            const DWORD style = static_cast<DWORD>(GetWindowLongA(item, GWL_STYLE));
            // These styles are values of a type field, not independent flags, so the low five bits
            // are compared whole. A plain mask test would let an owner-drawn button (0xB) pass as
            // an auto radio button (0x9), since 0xB & 0x9 is 0x9. The other styles, such as
            // ES_READONLY, are tested as bits that must be present.
            if (c.style == BS_AUTORADIOBUTTON || c.style == BS_AUTOCHECKBOX || c.style == BS_AUTO3STATE ||
                c.style == BS_OWNERDRAW || c.style == SS_ETCHEDFRAME)
                EXPECT_EQ(style & 0x1F, c.style);
            else
                EXPECT_EQ(style & c.style, c.style);
        }
        DestroyWindow(dialog);
    }
    for (int id : {127, 128, 129}) {
        // Loaded without LR_SHARED, so the handle belongs to the test and is destroyed below.
        HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
        EXPECT_NE(icon, nullptr) << id;
        DestroyIcon(icon);
    }
    HBITMAP ramp = LoadBitmapA(module, MAKEINTRESOURCEA(113));
    EXPECT_NE(ramp, nullptr);
    DeleteObject(ramp);
}

namespace {

// Shared steps for the Light Editor tests. A test queues its steps in a DialogScript, selects
// lamps and then calls Run; the steps capture the test's locals by reference, so those must
// outlive Run.
class LightEditor : public EditorsTest {
protected:
    ResultCode Run(DialogScript& script) { return Menu(script, 0x4000); }

    // The editor itself: its refusals come in boxes of the same caption.
    static HWND Editor() { return Dialog("Light Editor", 1010); }

    // The cast is unchecked, so p must be a light's instance. Tests that compare before and after
    // copy the struct, because a kept pointer could show the edited values.
    static const EPropLight* Props(RPartInst* p) { return static_cast<const EPropLight*>(EInstProps(p)); }
};

} // namespace

TEST_F(LightEditor, AnIntensityTypedAndEnteredReachesBothLampsAndLeavesTheirColours)
{
    const EPropLight before[2] = {*Props(Lamp(0)), *Props(Lamp(1))};
    std::string name;
    // Both start as the opposite of what is expected, so a step that never ran cannot pass the
    // checks below.
    bool nameOn = true, swatchOn = true;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        name = DialogScript::ItemText(d, 1015);
        nameOn = IsWindowEnabled(GetDlgItem(d, 1015));
        swatchOn = IsWindowEnabled(GetDlgItem(d, 1018));
        // Typed into the box and Enter pressed there: the dialog's default button, OK.
        HWND box = GetDlgItem(d, 1002);
        // Focus moves to the box first, because a push button holding the focus would act as the
        // default button and take the Enter.
        SetFocus(box);
        SetWindowTextA(box, "30");
        // Posted, not sent, so that the key passes through the modal loop, where dialog handling
        // turns Enter into the default button. Sent directly, it would reach the edit control
        // alone. The last argument holds a repeat count of 1 and Enter's scan code, 0x1C.
        PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        return true;
    });
    Select({Lamp(0), Lamp(1)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_EQ(name, "2 items selected");
    EXPECT_FALSE(nameOn);
    EXPECT_FALSE(swatchOn);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        // The box works in percent and the property in fractions: 30 is stored as 0.3.
        EXPECT_FLOAT_EQ(Props(Lamp(n))->brightness, 0.3f);
        EXPECT_EQ(memcmp(Props(Lamp(n))->color, before[n].color, sizeof before[n].color), 0);
        EXPECT_EQ(Props(Lamp(n))->type, before[n].type);
    }
}

TEST_F(LightEditor, SpotAppliedGivesASpotAndPointGreysTheCone)
{
    bool coneBefore = true, coneSpot = false, conePoint = true;
    int32_t kindAfterApply = 0;
    // A renderer light keeps the kind it was made with: a new kind is a new light.
    const int32_t kindBefore = RenderLightKindGet(static_cast<RLightRender*>(Lamp(0)->render)->light);
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        coneBefore = IsWindowEnabled(GetDlgItem(d, 1003));
        // CheckRadioButton moves the mark but raises no click notification, so the click that
        // follows is what tells the dialog about the new kind.
        CheckRadioButton(d, 1007, 1009, 1009);
        DialogScript::Click(d, 1009);
        return true;
    }).Then([&] {
        HWND d = Editor();
        // Box and slider must both be enabled here, while the later check for a point light fails
        // if either one still is.
        coneSpot = IsWindowEnabled(GetDlgItem(d, 1003)) && IsWindowEnabled(GetDlgItem(d, 1011));
        DialogScript::Click(d, 1012);
        return true;
    }).Then([&] {
        HWND d = Editor();
        // The render object is fetched again after Apply, since a change of kind replaces the
        // light and a pointer taken earlier could be stale.
        auto* r = static_cast<RLightRender*>(Lamp(0)->render);
        kindAfterApply = r && r->light ? RenderLightKindGet(r->light) : 0;
        CheckRadioButton(d, 1007, 1009, 1007);
        DialogScript::Click(d, 1007);
        return true;
    }).Then([&] {
        HWND d = Editor();
        conePoint = IsWindowEnabled(GetDlgItem(d, 1003)) || IsWindowEnabled(GetDlgItem(d, 1011));
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    Select({Lamp(0)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_FALSE(coneBefore);
    EXPECT_TRUE(coneSpot);
    EXPECT_EQ(kindAfterApply, RLIGHT_SPOT);
    EXPECT_EQ(kindBefore, RLIGHT_POINT);
    EXPECT_FALSE(conePoint);
    // Cancel keeps what Apply wrote.
    EXPECT_EQ(Props(Lamp(0))->type, 1);
}

TEST_F(LightEditor, ARefusedIntensityKeepsTheDialogOpenAndWritesNothing)
{
    const float before = Props(Lamp(0))->brightness;
    std::string told;
    bool stillOpen = false;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        // 120 lies above the accepted range of 0 to 100, so OK should bring up the refusal box and
        // leave the editor open.
        SetDlgItemTextA(d, 1002, "120");
        DialogScript::Click(d, IDOK);
        return true;
    }).Then([&] {
        HWND d = Editor();
        // Finishes once the message box owned by the editor has been found and closed, keeping its
        // text in told.
        return d && DialogScript::OwnedBoxClose(d, &told);
    }).Then([&] {
        HWND d = Editor();
        // Holds back until the refusal box is gone; cancelling then shows that the editor itself
        // outlived the refused OK.
        if (!d || DialogScript::FindOwned(d))
            return false;
        stillOpen = true;
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    Select({Lamp(0)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(told, "Please enter a number between 0 and 100.");
    EXPECT_EQ(Props(Lamp(0))->brightness, before);
    // Neither the refused OK nor the Cancel may mark the project as changed.
    EXPECT_EQ(file->modified, FILEMARK_CLEAN);
}

TEST_F(LightEditor, SpotClickedOnAPointAndASpotMakesBothSpots)
{
    EPropLight spot = *Props(Lamp(1));
    spot.type = 1;
    // The struct carries a full set of properties, and the mask says which to write: 0x1
    // accompanies type here, as 0x4 does brightness and 0x20 cone in later tests.
    ASSERT_EQ(EdInstPropsApply(Lamp(1), file, ref.scene, &spot, 0x1, 1), RC_OK);
    bool anyOn = true;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        // With one point and one spot selected there is no common kind, so none of the three radio
        // buttons should be marked.
        anyOn = IsDlgButtonChecked(d, 1007) || IsDlgButtonChecked(d, 1008) || IsDlgButtonChecked(d, 1009);
        CheckRadioButton(d, 1007, 1009, 1009);
        DialogScript::Click(d, 1009);
        DialogScript::Click(d, IDOK);
        return true;
    });
    Select({Lamp(0), Lamp(1)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_FALSE(anyOn);
    EXPECT_EQ(Props(Lamp(0))->type, 1);
    EXPECT_EQ(Props(Lamp(1))->type, 1);
}

TEST_F(LightEditor, ThePreviewSphereTurnsRedWhenRedIsChosenBeforeAnyApply)
{
    const EPropLight before = *Props(Lamp(0));
    // Pixels of the preview where red stands out.
    auto reddish = [](HWND d) {
        Pixels p = WindowPixels(GetDlgItem(d, EDPREVIEW_ID));
        int n = 0;
        // Counts pixels, read as 0xRRGGBB, whose red exceeds green by more than 40. Red 200 with
        // green 100 counts, while a grey of 200 and 200 does not. Blue is ignored.
        for (uint32_t c : p.rgb)
            n += static_cast<int>((c >> 16) & 0xFF) > static_cast<int>((c >> 8) & 0xFF) + 40;
        return n;
    };
    // The -1 tells a step that never ran from a real count of 0, which is the expected result
    // before the colour is chosen.
    int redBefore = -1, redAfter = -1;
    bool applyOn = false;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        redBefore = reddish(d);
        DialogScript::Click(d, 1016);
        return true;
    }).Then(ColourChosen(255, 0, 0)).Then([&] {
        HWND d = Editor();
        // The colour dialog is owned by the editor, so the preview is measured after that dialog
        // has closed.
        if (!d || DialogScript::FindOwned(d))
            return false;
        redAfter = reddish(d);
        applyOn = IsWindowEnabled(GetDlgItem(d, 1012));
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    Select({Lamp(0)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_EQ(redBefore, 0);
    EXPECT_GT(redAfter, 100);
    EXPECT_TRUE(applyOn);
    // The preview and the enabled Apply button show a pending edit; the lamp must still match its
    // earlier copy byte for byte.
    EXPECT_EQ(memcmp(Props(Lamp(0)), &before, sizeof before), 0);
    EXPECT_EQ(file->modified, FILEMARK_CLEAN);
}

TEST_F(LightEditor, MixedIntensitiesShowABlankBoxAndACyanThumbAndOkWritesNothing)
{
    EPropLight brighter = *Props(Lamp(1));
    // Makes the two lamps differ in intensity, which is what puts the editor into its mixed state.
    brighter.brightness = 0.8f;
    ASSERT_EQ(EdInstPropsApply(Lamp(1), file, ref.scene, &brighter, 0x4, 1), RC_OK);
    const EPropLight before[2] = {*Props(Lamp(0)), *Props(Lamp(1))};
    std::string box;
    int slider = -1;
    uint32_t thumb = 0;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        box = DialogScript::ItemText(d, 1002);
        slider = static_cast<int>(SendDlgItemMessageA(d, 1010, TBM_GETPOS, 0, 0));
        thumb = ThumbColour(d, 1010);
        // OK is pressed with nothing edited, so the blank box must count as "leave alone" and not
        // as a number to refuse or write to both lamps.
        DialogScript::Click(d, IDOK);
        return true;
    });
    Select({Lamp(0), Lamp(1)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_EQ(box, "");
    EXPECT_EQ(slider, 50);
    // Cyan as 0xRRGGBB: no red, full green and blue.
    EXPECT_EQ(thumb, 0x00FFFFu);
    EXPECT_EQ(memcmp(Props(Lamp(0)), &before[0], sizeof before[0]), 0);
    EXPECT_EQ(memcmp(Props(Lamp(1)), &before[1], sizeof before[1]), 0);
}

TEST_F(LightEditor, DefaultOnASpotSetsTheConesFortyFiveAndSixty)
{
    EPropLight spot = *Props(Lamp(0));
    spot.type = 1;
    // Starts away from the default of 45, so that the reset is visible in the box, the slider and
    // the stored value.
    spot.cone = 20.0f;
    ASSERT_EQ(EdInstPropsApply(Lamp(0), file, ref.scene, &spot, 0x1 | 0x20, 1), RC_OK);
    std::string cone;
    int slider = -1;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        DialogScript::Click(d, 1013);
        return true;
    }).Then([&] {
        HWND d = Editor();
        cone = DialogScript::ItemText(d, 1003);
        slider = static_cast<int>(SendDlgItemMessageA(d, 1011, TBM_GETPOS, 0, 0));
        DialogScript::Click(d, IDOK);
        return true;
    });
    Select({Lamp(0)});
    EXPECT_EQ(Run(script), RC_OK);
    // Box and slider are read before OK, which shows that Default fills the controls at once; the
    // property checks below cover what OK then stores, including the second angle of 60.
    EXPECT_EQ(cone, "45");
    EXPECT_EQ(slider, 45);
    EXPECT_EQ(Props(Lamp(0))->type, 1);
    EXPECT_FLOAT_EQ(Props(Lamp(0))->cone, 45.0f);
    EXPECT_FLOAT_EQ(Props(Lamp(0))->cone2, 60.0f);
}
