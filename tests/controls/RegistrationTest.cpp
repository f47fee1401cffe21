/*
 * Registers both panel classes once, reads the "MyComp" palette page, and checks each class's
 * published properties, declared defaults and that its Create makes the right type. The rest
 * imitates a stored form: Access maps each non-event property name to a text reader and writer,
 * Store keeps only the values whose text differs from the declared default, and Restore makes a
 * fresh panel through the class entry and writes the kept texts back. StreamingTest's RoundTrip
 * runs Store and then Restore on the fixture's Panel, with Form as the new panel's owner.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "PanelTestSupport.h"
#include "base/DesignRegistry.h"
#include "base/SysUtils.h"
#include "controls/NopaintPanel.h"

namespace {

// A linear search by class name; it returns a pointer into the page, or null if the name is
// absent.
const TComponentClass* FindClass(const std::vector<TComponentClass>& page, const String& name)
{
    for (const TComponentClass& entry : page)
        if (entry.ClassName == name) return &entry;
    return nullptr;
}

// The palette is filled once for the whole test program.
const std::vector<TComponentClass>& MyComp()
{
    // A function-local static is built only once, so each Register runs once however many tests
    // ask for the page.
    static const std::vector<TComponentClass> page = [] {
        ThumbPanelEx::Register();
        NopaintPanel::Register();
        return RegisteredComponents("MyComp");
    }();
    return page;
}

TEST(RegistrationTest, BothPanelsAreOnThePaletteWithTheirDefaults)
{
    const TComponentClass* thumb = FindClass(MyComp(), "TThumbPanelEx");
    const TComponentClass* nopaint = FindClass(MyComp(), "TNopaintPanel");
    ASSERT_NE(thumb, nullptr);
    ASSERT_NE(nopaint, nullptr);

    std::vector<String> names;
    for (const TPropertyInfo& property : thumb->Properties) names.push_back(property.Name);
    // Compares the full list in order, events included, so a property added, dropped or moved
    // fails here.
    EXPECT_EQ(names, (std::vector<String>{"FrameColor", "Repaint", "LabelColor", "LabelVisible", "ImageFileName",
                                          "Quality", "DragDrop", "OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove",
                                          "OnDragOver", "OnEndDrag"}));
    ASSERT_EQ(nopaint->Properties.size(), 1u);
    EXPECT_EQ(nopaint->Properties[0].Name, "Repaint");
    // Kept as text, the form in which Store compares it with a read value.
    EXPECT_EQ(nopaint->Properties[0].Default, String("false"));

    TComponent owner(nullptr);
    EXPECT_NE(dynamic_cast<TThumbPanelEx*>(thumb->Create(&owner)), nullptr);
    auto* made = dynamic_cast<TNopaintPanel*>(nopaint->Create(&owner));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->Repaint);
}

// The published properties of a thumbnail panel as texts, the way a stored
// form holds them.
struct TPropertyAccess {
    std::function<String(TThumbPanelEx&)> Read;
    std::function<void(TThumbPanelEx&, const String&)> Write;
};

// Gives the same texts, "true" and "false", that the declared defaults use, so equal values match
// in Store.
String BoolText(bool value) { return value ? "true" : "false"; }

// Ordered as the TScaleQuality values 0 to 3: QualityOf casts the index, and the Quality reader
// indexes by the value.
const char* const QualityNames[] = {"sqBest", "sqFine", "sqNormal", "sqWorse"};

TScaleQuality QualityOf(const String& text)
{
    for (int i = 0; i < 4; ++i)
        if (text == QualityNames[i]) return static_cast<TScaleQuality>(i);
    // Any other text, including an empty one, throws instead of giving a quality.
    throw EConvertError("not a scale quality: " + text);
}

// Covers only the seven value properties; the events listed on the palette have no entry and are
// never stored.
const std::map<String, TPropertyAccess>& Access()
{
    static const std::map<String, TPropertyAccess> access = {
        {"FrameColor",
         {[](TThumbPanelEx& p) { return IntToStr(p.FrameColor()); },
          [](TThumbPanelEx& p, const String& v) { p.SetFrameColor(std::stoi(v)); }}},
        {"Repaint",
         {[](TThumbPanelEx& p) { return BoolText(p.Repaint); },
          [](TThumbPanelEx& p, const String& v) { p.Repaint = v == "true"; }}},
        {"LabelColor",
         {[](TThumbPanelEx& p) { return IntToStr(p.LabelColor()); },
          [](TThumbPanelEx& p, const String& v) { p.SetLabelColor(std::stoi(v)); }}},
        {"LabelVisible",
         {[](TThumbPanelEx& p) { return BoolText(p.LabelVisible); },
          [](TThumbPanelEx& p, const String& v) { p.LabelVisible = v == "true"; }}},
        {"ImageFileName",
         {[](TThumbPanelEx& p) { return p.ImageFileName(); },
          [](TThumbPanelEx& p, const String& v) { p.SetImageFileName(v); }}},
        {"Quality",
         {[](TThumbPanelEx& p) { return String(QualityNames[p.Quality]); },
          [](TThumbPanelEx& p, const String& v) { p.Quality = QualityOf(v); }}},
        {"DragDrop",
         {[](TThumbPanelEx& p) { return BoolText(p.DragDrop); },
          [](TThumbPanelEx& p, const String& v) { p.DragDrop = v == "true"; }}},
    };
    return access;
}

// A stored form leaves out every value equal to its declared default.
// (Unassigned events are not stored either.)
std::map<String, String> Store(const TComponentClass& cls, TThumbPanelEx& panel)
{
    std::map<String, String> stored;
    for (const TPropertyInfo& property : cls.Properties) {
        const auto access = Access().find(property.Name);
        // Events have no accessor and are skipped, as the comment above says.
        if (access == Access().end()) continue;
        const String value = access->second.Read(panel);
        // Example: Repaint off reads "false", equal to a default of "false", so it is left out and
        // the restored panel keeps whatever its constructor sets.
        if (property.Default != value) stored[property.Name] = value;
    }
    return stored;
}

TThumbPanelEx* Restore(const TComponentClass& cls, TComponent* owner, const std::map<String, String>& stored)
{
    auto* panel = dynamic_cast<TThumbPanelEx*>(cls.Create(owner));
    // at throws for an unknown name; only names that Store produced reach it.
    for (const auto& [name, value] : stored) Access().at(name).Write(*panel, value);
    return panel;
}

class StreamingTest : public PanelTest {
protected:
    TThumbPanelEx* RoundTrip()
    {
        const TComponentClass* cls = FindClass(MyComp(), "TThumbPanelEx");
        // Form becomes the owner, so the restored panel is deleted with the form in
        // PanelTest::TearDown.
        return Restore(*cls, Form, Store(*cls, *Panel));
    }
};

// The declared defaults differ from what the constructor sets.
TEST_F(StreamingTest, ValuesEqualToTheDeclaredDefaultComeBackAsTheConstructorSetsThem)
{
    // Both values equal their declared defaults, so Store omits them and the restored panel shows
    // its constructor's clBtnFace and sqFine instead.
    Panel->SetFrameColor(0);
    Panel->Quality = sqBest;
    TThumbPanelEx* restored = RoundTrip();
    EXPECT_EQ(restored->FrameColor(), clBtnFace);
    EXPECT_EQ(restored->Quality, sqFine);
}

TEST_F(StreamingTest, OtherValuesComeBackAsStored)
{
    Panel->SetFrameColor(clRed);
    Panel->Quality = sqWorse;
    Panel->Repaint = true;
    Panel->LabelVisible = false;
    Panel->DragDrop = false;
    Panel->SetLabelColor(clBlue);
    TThumbPanelEx* restored = RoundTrip();
    EXPECT_EQ(restored->FrameColor(), clRed);
    EXPECT_EQ(restored->Quality, sqWorse);
    EXPECT_TRUE(restored->Repaint);
    EXPECT_FALSE(restored->LabelVisible);
    EXPECT_FALSE(restored->DragDrop);
    EXPECT_EQ(restored->LabelColor(), clBlue);
    // Setting the label colour also colours the caption's font, and that survives the round trip.
    EXPECT_EQ(restored->label->Font()->Color(), clBlue);
}

}  // namespace
