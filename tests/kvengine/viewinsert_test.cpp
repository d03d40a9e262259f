// Insert > View: the new view's record from the active view's type, its default name, and the
// scene's backgrounds given to every view.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "view_project.h"

namespace {

class ViewInsert : public ViewProjectTest {
protected:
    // The number of a "View%d" name, -1 for any other.
    static int Number(const std::string& name)
    {
        int n = -1;
        char rest = 0;
        return sscanf(name.c_str(), "View%d%c", &n, &rest) == 1 ? n : -1;
    }
    std::string NameOf(int32_t v) const { return TextOf(ESummaryNameGet(ref.file, Resolve(v).view)); }
};

TEST_F(ViewInsert, ABuiltInTypeStartsFromItsTemplateAndACustomViewFromTheActiveOne)
{
    for (int32_t type : {2, 0}) {
        SCOPED_TRACE(type);
        // The active view made a parallel one of the type, with a camera of its own.
        EPropView record = *Record(view);
        record.viewType = type;
        record.projection = 0;
        record.camera.lens = 33.0f;
        record.camera.position[0] = 7.0f;
        EdPropEdit edit{};
        edit.kind = PART_VIEW;
        edit.view = &ref;
        edit.record = &record;
        edit.changed = 0x2 | 0x4 | 0x8 | 0x10;
        ASSERT_EQ(EdViewApply(&ref, &edit, 0), RC_OK);
        ref.file->modified = FILEMARK_CLEAN;
        const EPropView before = *Record(view);
        const size_t count = ViewsOf(ref.file).size();
        ASSERT_EQ(EdViewInsert(nullptr, &ref, 0), RC_OK);
        std::vector<int32_t> views = ViewsOf(ref.file);
        ASSERT_EQ(views.size(), count + 1);
        EViewRef made = Resolve(views.back());
        EXPECT_EQ(made.scene, ref.scene);
        EXPECT_NE(made.window, nullptr);
        EPropView expected = before;
        if (type != 0) {
            RPartDef* templ = nullptr;
            ASSERT_EQ(EdViewTemplateFind(type, &templ), RC_OK);
            memcpy(&expected, templ->data, sizeof expected);
        }
        EXPECT_EQ(memcmp(Record(views.back()), &expected, sizeof expected), 0);
        EXPECT_EQ(memcmp(Record(view), &before, sizeof before), 0) << "the active view is unchanged";
        EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
    }
}

TEST_F(ViewInsert, NamesCountUpAndEveryViewGetsTheScenesBackground)
{
    ASSERT_EQ(EdViewInsert(nullptr, &ref, 0), RC_OK);
    // A colour the views no longer show: Insert View gives every view the scene's again.
    RenderCameraBackColorSet(EViewCamera(&ref), 0.25f, 0.5f, 0.75f);
    ASSERT_EQ(EdViewInsert(nullptr, &ref, 0), RC_OK);
    std::vector<int32_t> views = ViewsOf(ref.file);
    ASSERT_EQ(views.size(), 3u);
    const int first = Number(NameOf(views[1]));
    EXPECT_GE(first, 1) << NameOf(views[1]);
    EXPECT_EQ(Number(NameOf(views[2])), first + 1);
    const float* colour = static_cast<EPropScene*>(EInstProps(ref.scene))->background;
    for (int32_t v : views) {
        float rgb[3] = {};
        const EViewRef r = Resolve(v);
        RenderCameraBackColorGet(EViewCamera(&r), &rgb[0], &rgb[1], &rgb[2]);
        EXPECT_EQ(rgb[0], colour[0]) << v;
        EXPECT_EQ(rgb[1], colour[1]) << v;
        EXPECT_EQ(rgb[2], colour[2]) << v;
    }
}

TEST_F(ViewInsert, MissingViewOrTemplateMakesNothing)
{
    EViewRef none{};
    EXPECT_EQ(EdViewInsert(nullptr, &none, 0), RC_FAIL);
    EXPECT_EQ(EdViewInsert(nullptr, nullptr, 0), RC_FAIL);
    // A type without a template.
    Record(view)->viewType = 6;
    EXPECT_EQ(EdViewInsert(nullptr, &ref, 0), RC_FAIL);
    EXPECT_EQ(ViewsOf(ref.file).size(), 1u);
}

} // namespace
