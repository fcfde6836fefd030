// Reading layout files: what a good one builds, and the message a bad one gives (the file, the
// element's path, the reason), with nothing built from it.

#include <filesystem>
#include <fstream>

#include "tests/ui/UIFixture.h"

namespace engine::ui::test {
namespace {

using json = nlohmann::json;

// RegisterProbe runs first because several cases name Probe, and with the component unknown they
// would be refused for another reason than the one expected. The expected pieces are searched for
// one by one, so a message may put its parts in another order or add words without failing here.
// This is a plain TEST: parsing needs no running engine.
TEST(LayoutErrors, EveryProblemNamesTheFileTheElementAndTheReason) {
    RegisterProbe();
    struct Case {
        const char* what;
        std::string doc;
        std::vector<std::string> expected;  // pieces of the message
    };
    const Case cases[] = {
        {"unknown kind",
         R"({"elements": [{"name": "C", "kind": "canvas", "children": [{"name": "B", "kind": "buton"}]}]})",
         {"bad.json: element 'C/B'", "unknown kind 'buton'"}},
        {"property of another kind",
         R"({"elements": [{"name": "T", "kind": "text", "onClick": []}]})",
         {"element 'T'", "a text has no property 'onClick'"}},
        {"misspelt property",
         R"({"elements": [{"name": "I", "kind": "image", "colour": "#fff"}]})",
         {"element 'I'", "no property 'colour'"}},
        {"no name", R"({"elements": [{"kind": "image"}]})", {"element '?'", "needs a \"name\""}},
        {"bad colour",
         R"({"elements": [{"name": "I", "kind": "image", "color": "red"}]})",
         {"element 'I'", "'color' needs a colour"}},
        {"two children of one name",
         R"({"elements": [{"name": "P", "children": [{"name": "A"}, {"name": "A"}]}]})",
         {"element 'P/A'", "two elements below 'P' have this name"}},
        {"a view that is not there",
         R"({"elements": [{"name": "B", "kind": "button", "onClick": [{"show": "Nowhere"}]}]})",
         {"element 'B'", "there is no view 'Nowhere'"}},
        {"an unknown component",
         R"({"elements": [{"name": "A", "components": ["Nothing"]}]})",
         {"element 'A'", "no component 'Nothing' is registered"}},
        {"an unknown method",
         R"({"events": {"Go": [{"call": "Probe.Pong"}]}})",
         {"events/Go", "'Probe' has no method 'Pong'"}},
        {"a method given the wrong argument",
         R"({"elements": [{"name": "B", "kind": "button", "onClick": [{"call": "Probe.Value", "arg": "x"}]}]})",
         {"element 'B'", "'Probe.Value' takes a number"}},
        {"an unknown field",
         R"({"elements": [{"name": "A", "components": [{"type": "Probe", "fields": {"speeed": 1}}]}]})",
         {"element 'A'", "'Probe' has no field 'speeed'"}},
        {"an unknown action",
         R"({"elements": [{"name": "B", "kind": "button", "onClick": [{"jump": 1}]}]})",
         {"element 'B'", "unknown action"}},
        {"a bad transition",
         R"({"elements": [{"name": "V", "kind": "view", "show": "spin"}]})",
         {"element 'V'", "unknown transition 'spin'"}},
        {"a bad sound name",
         R"({"elements": [{"name": "B", "kind": "button", "onClick": [{"sound": "Click"}]}]})",
         {"element 'B'", "\"Category/Name\""}},
        {"an unknown document key",
         R"({"elements": [], "timescale": 0})",
         {"bad.json: a scene layout has no 'timescale'"}},
        {"not JSON",
         "{\n \"elements\": [\n  {\"name\": \"A\",,}\n]}",
         {"bad.json: not valid JSON (line 3)"}},
        {"a template without a root",
         R"({"template": "P", "popup": {}})",
         {"bad.json: a template needs a \"root\""}},
        {"a popup on a canvas",
         R"({"template": "P", "popup": {}, "root": {"name": "P", "kind": "canvas"}})",
         {"a popup's root is not a canvas"}},
        {"too deep", "", {"nested too deeply"}},
    };
    for (const Case& c : cases) {
        std::string doc = c.doc;
        // The empty document marks the depth case, whose text is built here so that it follows
        // MAX_DEPTH. A leaf is wrapped MAX_DEPTH + 5 times, which gives MAX_DEPTH + 6 elements
        // inside one another, above the limit whatever its value.
        if (doc.empty()) {
            json e = {{"name", "leaf"}};
            for (int i = 0; i < Layouts::MAX_DEPTH + 5; ++i) {
                // The right side is built from a copy of the element so far and then replaces it,
                // so each turn adds one level outside. json::array makes the children a list of
                // one element, where bare braces could be taken for the element itself.
                e = {{"name", "n"}, {"children", json::array({e})}};
            }
            doc = json{{"elements", json::array({e})}}.dump();
        }
        auto desc = Layouts::ParseText(doc, "bad.json");
        // A document that parses ends the whole test, not just its case, because the lines below
        // read the error of a failed result.
        ASSERT_FALSE(desc) << c.what;
        for (const auto& piece : c.expected) {
            EXPECT_NE(desc.GetError().message.find(piece), std::string::npos)
                << c.what << ": " << desc.GetError().message;
        }
    }
}

// The two elements are wrong in unrelated ways, a number for a colour and a word for a size.
// Finding both in one message shows that the reading goes on after the first problem, and that
// each problem carries the file name again.
TEST(LayoutErrors, AllTheProblemsOfAFileAreReportedAtOnce) {
    auto desc = Layouts::ParseText(
        R"({"elements": [{"name": "A", "kind": "image", "color": 3},
                         {"name": "B", "kind": "text", "fontSize": "big"}]})",
        "two.json");
    ASSERT_FALSE(desc);
    const std::string& m = desc.GetError().message;
    EXPECT_NE(m.find("two.json: element 'A'"), std::string::npos) << m;
    EXPECT_NE(m.find("two.json: element 'B'"), std::string::npos) << m;
}

class LayoutBuild : public UITest {};

TEST_F(LayoutBuild, AnchorsPlaceElementsInTheirParents) {
    Scene(R"({"elements": [{"name": "Canvas", "kind": "canvas", "children": [
        {"name": "Panel", "anchor": "stretch", "size": [-80, -200], "children": [
            {"name": "Top", "anchor": "top", "position": [0, -20], "size": [300, 100]},
            {"name": "Corner", "anchor": "bottom-right", "size": [50, 50]},
            {"name": "Bar", "anchor": "stretch-bottom", "pivot": [0.5, 0], "size": [-20, 40]}]}]}]})");
    struct Case {
        const char* path;
        ScreenRect rect;
    };
    // Rectangles are x, y, width and height with y counted upwards from the bottom of the 1080 x
    // 1920 screen. On a stretched axis the layout's size is added to the parent's: Panel is 1080 -
    // 80 = 1000 wide and 1920 - 200 = 1720 high, centred at 40, 100. Top hangs 20 below Panel's
    // upper edge at 1820, so its bottom is 1820 - 20 - 100 = 1700, and its x is 40 + (1000 - 300)
    // / 2 = 390.
    const Case cases[] = {
        {"Canvas", {0, 0, 1080, 1920}},
        {"Canvas/Panel", {40, 100, 1000, 1720}},
        {"Canvas/Panel/Top", {390, 1700, 300, 100}},
        {"Canvas/Panel/Corner", {990, 100, 50, 50}},
        {"Canvas/Panel/Bar", {50, 100, 980, 40}},
    };
    for (const Case& c : cases) {
        GameObject* o = UIQuery::Find(c.path);
        ASSERT_NE(o, nullptr) << c.path;
        ScreenRect r = UIElement::Of(o)->GetScreenRect();
        EXPECT_NEAR(r.x, c.rect.x, 0.01) << c.path;
        EXPECT_NEAR(r.y, c.rect.y, 0.01) << c.path;
        EXPECT_NEAR(r.w, c.rect.w, 0.01) << c.path;
        EXPECT_NEAR(r.h, c.rect.h, 0.01) << c.path;
    }
    // Children keep the layout's order, and a resized panel places them again.
    GameObject* panel = UIQuery::Find("Canvas/Panel");
    EXPECT_EQ(panel->GetChild(0)->Name(), "Top");
    EXPECT_EQ(panel->GetChild(2)->Name(), "Bar");
    // SetSize takes the real size, unlike the layout's size, which is a difference on a stretched
    // axis. The panel stays centred at 960, so its upper edge moves to 960 + 500 = 1460 and Top's
    // upper edge to 1440, still 20 below it.
    UIElement::Of(panel)->SetSize({600, 1000});
    ScreenRect top = UIElement::Of(UIQuery::Find("Canvas/Panel/Top"))->GetScreenRect();
    EXPECT_NEAR(top.y + top.h, 960 + 500 - 20, 0.01);
}

TEST_F(LayoutBuild, ComponentFieldsGetTheirElementsAndTemplates) {
    // The fields cover the ways of naming something: "Inner/Deep" is looked up below the
    // component's own element, "/Canvas/Caption" from the top of the scene, and "Row" among the
    // templates. Caption stands after Box in the document, so a reference to an element that comes
    // later has to work too.
    Scene(R"({"templates": {"Row": {"name": "Row", "kind": "text", "text": "row"}},
              "elements": [{"name": "Canvas", "kind": "canvas", "children": [
        {"name": "Box", "components": [{"type": "Probe", "fields": {
            "target": "Inner/Deep", "label": "/Canvas/Caption", "row": "Row", "speed": 2.5}}],
         "children": [{"name": "Inner", "children": [{"name": "Deep"}]}]},
        {"name": "Caption", "kind": "text", "text": "Hello"}]}]})");
    Probe* p = ProbeIn("Canvas/Box");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target.Get(), UIQuery::Find("Canvas/Box/Inner/Deep"));
    ASSERT_NE(p->label.Get(), nullptr);
    EXPECT_EQ(p->label->text, "Hello");
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    ASSERT_NE(p->row, nullptr);
    GameObject* row = Instantiate(*p->row, UIQuery::Find("Canvas"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetComponent<UIText>()->text, "row");

    // A field naming no element is an error with the file and the element; the rest is built.
    LogCapture log;
    // This document parses, or Scene itself would fail the test: the missing target only shows
    // when the elements are built. The load replaces the scene, so the probe found earlier must
    // not be used after it, and the last check looks one up afresh.
    Scene(
        R"({"elements": [{"name": "A", "components": [{"type": "Probe", "fields": {"target": "Gone"}}]}]})");
    EXPECT_TRUE(log.Contains("test.json: element 'A': field 'target' of 'Probe': no element 'Gone'",
                             LogLevel::ERROR));
    EXPECT_NE(ProbeIn("A"), nullptr);
}

TEST_F(LayoutBuild, ABadSceneLayoutFileGivesWayToTheBuiltInOne) {
    std::string dir = ::testing::TempDir() + "layouts-bad";
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the scene load reads it.
    std::ofstream(dir + "/Menu.json") << R"({"elements": [{"name": "X", "kind": "wobble"}]})";
    LayoutFolder::Set(dir);
    LogCapture log;
    // The scene type is written with its namespace because inside these tests plain Scene means
    // the fixture's method. The document handed to BuildScene is the one it falls back on when the
    // file cannot be used.
    SceneManager::RegisterScene(1, "Menu", [](engine::Scene&) {
        UILayout::BuildScene("Menu", R"({"timeScale": 1, "elements": [{"name": "Fallback"}]})");
    });
    // The scale starts at a value other than the fallback's 1, so the check after the load cannot
    // pass on a value that was there before. It shows that the settings of the built-in document
    // are applied and not only its elements.
    Time::SetTimeScale(0.0f);
    engine_->LoadSceneNow(1);
    EXPECT_TRUE(
        log.Contains(dir + "/Menu.json: element 'X': unknown kind 'wobble'", LogLevel::ERROR));
    EXPECT_TRUE(log.Contains("uses its built-in layout", LogLevel::WARNING));
    EXPECT_NE(UIQuery::Find("Fallback"), nullptr);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    // No file at all: the same.
    log.Clear();
    std::filesystem::remove(dir + "/Menu.json");
    engine_->LoadSceneNow(1);
    EXPECT_TRUE(log.Contains("no such layout file", LogLevel::ERROR));
    EXPECT_NE(UIQuery::Find("Fallback"), nullptr);
    // The folder is set by a static call and outlives this scene, so the source layouts are put
    // back for whatever runs next. The checks above are EXPECTs, which do not leave the function,
    // so this line is reached even when one fails.
    LayoutFolder::Set(PIGMORA_SOURCE_LAYOUTS);
}

// A scene's layout is kept between loads of the scene only while its file and the registered
// components stay the same: an edited file or a registry without its component is read again.
TEST_F(LayoutBuild, ASceneLayoutIsReadAgainWhenItsFileOrTheComponentsChange) {
    const std::string dir = ::testing::TempDir() + "layouts-kept";
    std::filesystem::create_directories(dir);
    LayoutFolder::Set(dir);
    SceneManager::RegisterScene(1, "Menu", [](engine::Scene&) {
        UILayout::BuildScene("Menu", R"({"elements": [{"name": "Fallback"}]})");
    });
    std::ofstream(dir + "/Menu.json") << R"({"elements": [{"name": "First"}]})";
    engine_->LoadSceneNow(1);
    EXPECT_NE(UIQuery::Find("First"), nullptr);

    // Opening the file again empties it before the new text is written. Nothing tells the layout
    // code about the change: the next load has to notice it by itself, or First would still be
    // there.
    std::ofstream(dir + "/Menu.json")
        << R"({"elements": [{"name": "Second", "components": ["Probe"]}]})";
    engine_->LoadSceneNow(1);
    EXPECT_EQ(UIQuery::Find("First"), nullptr);
    EXPECT_NE(ProbeIn("Second"), nullptr);

    // The file is untouched this time, so only the emptied registry can cause a new reading. A
    // layout kept from the load before would build Second again, without the error and without
    // Fallback.
    Components::Clear();
    LogCapture log;
    engine_->LoadSceneNow(1);
    EXPECT_TRUE(log.Contains("no component 'Probe' is registered", LogLevel::ERROR));
    EXPECT_NE(UIQuery::Find("Fallback"), nullptr);
    // The registry and the layout folder are shared beyond this test, so both are restored.
    RegisterProbe();
    LayoutFolder::Set(PIGMORA_SOURCE_LAYOUTS);
}

// Cleared templates (a new run in the same process) are read again from their documents when
// next asked for: the old entry must not build from a document that is gone.
TEST_F(LayoutBuild, ATemplateDocumentIsReadAgainAfterTheTemplatesAreCleared) {
    constexpr const char* ROW = R"({"template": "Cleared",
      "root": {"name": "Cleared", "kind": "text", "text": "row"}})";
    Template("Cleared", ROW);
    Scene(R"({"elements": [{"name": "Canvas", "kind": "canvas"}]})");
    // The type is qualified because plain Template is the fixture's method here.
    const engine::Template* first = UIAssets::FindTemplate("Cleared");
    ASSERT_NE(first, nullptr);
    // Clearing drops what was read from the documents but must leave two things: the provider
    // installed by Template, which the next look-up asks again, and the address of the entry,
    // since a component may hold a pointer to it as Probe::row does.
    UIAssets::ClearTemplates();
    const engine::Template* again = UIAssets::FindTemplate("Cleared");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, first) << "objects that kept the template still point at its entry";
    GameObject* row = Instantiate(*again, UIQuery::Find("Canvas"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->GetComponent<UIText>(), nullptr) << "built from the document read again";
    EXPECT_EQ(row->GetComponent<UIText>()->text, "row");
}

}  // namespace
}  // namespace engine::ui::test
