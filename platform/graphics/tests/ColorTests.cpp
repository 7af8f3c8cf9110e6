#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

using objc::Strong;
using objc::operator""_sel;

TEST(Color, NamedColors) {
    struct Case {
        const char* selector;
        Strong<UIColor> (*make)();
        double r, g, b, a;
    };
    const Case cases[] = {
        {"blackColor", &UIColor::blackColor, 0, 0, 0, 1},
        {"darkGrayColor", &UIColor::darkGrayColor, 1 / 3.0, 1 / 3.0, 1 / 3.0, 1},
        {"lightGrayColor", &UIColor::lightGrayColor, 2 / 3.0, 2 / 3.0, 2 / 3.0, 1},
        {"whiteColor", &UIColor::whiteColor, 1, 1, 1, 1},
        {"grayColor", &UIColor::grayColor, 0.5, 0.5, 0.5, 1},
        {"redColor", &UIColor::redColor, 1, 0, 0, 1},
        {"greenColor", &UIColor::greenColor, 0, 1, 0, 1},
        {"blueColor", &UIColor::blueColor, 0, 0, 1, 1},
        {"cyanColor", &UIColor::cyanColor, 0, 1, 1, 1},
        {"yellowColor", &UIColor::yellowColor, 1, 1, 0, 1},
        {"magentaColor", &UIColor::magentaColor, 1, 0, 1, 1},
        {"orangeColor", &UIColor::orangeColor, 1, 0.5, 0, 1},
        {"purpleColor", &UIColor::purpleColor, 0.5, 0, 0.5, 1},
        {"brownColor", &UIColor::brownColor, 0.6, 0.4, 0.2, 1},
        {"clearColor", &UIColor::clearColor, 0, 0, 0, 0},
    };
    objc::Object* cls = UIColor::classObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        for (Strong<UIColor> col :
             {c.make(), objc::cast<UIColor>(objc::send<Strong<objc::Object>>(cls, objc::sel(c.selector)))}) {
            ASSERT_TRUE(col);
            double r, g, b, a;
            ASSERT_TRUE(col->getRed(&r, &g, &b, &a));
            EXPECT_DOUBLE_EQ(r, c.r);
            EXPECT_DOUBLE_EQ(g, c.g);
            EXPECT_DOUBLE_EQ(b, c.b);
            EXPECT_DOUBLE_EQ(a, c.a);
        }
    }
}

TEST(Color, SharedWhiteAndDerivedColors) {
    EXPECT_EQ(UIColor::whiteColor().get(), UIColor::whiteColor().get());
    EXPECT_EQ(objc::send<Strong<objc::Object>>(UIColor::classObject(), "whiteColor"_sel).get(), UIColor::whiteColor().get());
    // Another white is equal in value but not the shared object.
    Strong<UIColor> w = UIColor::colorWithWhite(1, 1);
    EXPECT_NE(w.get(), UIColor::whiteColor().get());
    Strong<UIColor> halfWhite = UIColor::colorWithWhite(1, 0.5);
    EXPECT_EQ(halfWhite->red(), 1);
    EXPECT_EQ(halfWhite->alpha(), 0.5);

    Strong<UIColor> orange = UIColor::orangeColor();
    Strong<UIColor> faint = orange->colorWithAlphaComponent(0.25);
    EXPECT_EQ(faint->green(), 0.5);
    EXPECT_EQ(faint->alpha(), 0.25);
    EXPECT_EQ(orange->alpha(), 1); // the original is unchanged
    Strong<UIColor> viaRuntime =
        objc::cast<UIColor>(objc::send<Strong<objc::Object>>(orange, "colorWithAlphaComponent:"_sel, 0.75));
    ASSERT_TRUE(viaRuntime);
    EXPECT_EQ(viaRuntime->alpha(), 0.75);
    EXPECT_EQ(objc::send<Strong<objc::Object>>(orange, "CGColor"_sel).get(), orange.get());
    Strong<UIColor> rgb = objc::cast<UIColor>(
        objc::send<Strong<objc::Object>>(UIColor::classObject(), "colorWithRed:green:blue:alpha:"_sel, 0.1, 0.2, 0.3, 0.4));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->blue(), 0.3);
}

TEST(Color, PatternHoldsItsImage) {
    EXPECT_FALSE(UIColor::colorWithPatternImage(nullptr));
    Strong<UIImage> im = UIImage::imageWithPixels(1, 1, 1, {1, 2, 3, 255});
    Strong<UIColor> p = UIColor::colorWithPatternImage(im);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->patternImage(), im.get());
    EXPECT_FALSE(p->getRed(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(p->colorWithAlphaComponent(0.5)->patternImage(), im.get());
    im = nullptr;
    EXPECT_EQ(p->patternImage()->data()[2], 3); // kept alive by the colour
}

TEST(Font, SystemNamesMapOntoInstalledInterWeights) {
    struct Case {
        const char* name;
        int weight;
        bool italic;
        const char* description;
    };
    const Case cases[] = {
        {"HelveticaNeue-UltraLight", 200, false, "Inter,DejaVu Sans, Ultra-Light 16px"},
        {"HelveticaNeue-Thin", 100, false, "Inter,DejaVu Sans, Thin 16px"},
        {"HelveticaNeue-Light", 300, false, "Inter,DejaVu Sans, Light 16px"},
        {"HelveticaNeue-Medium", 500, false, "Inter,DejaVu Sans, Medium 16px"},
        {"HelveticaNeue-Bold", 700, false, "Inter,DejaVu Sans, Bold 16px"},
        {"HelveticaNeue-LightItalic", 300, true, "Inter,DejaVu Sans, Light Italic 16px"},
        {"HelveticaNeue", 400, false, "Inter,DejaVu Sans, 16px"},
        {"AnyOtherFont", 400, false, "Inter,DejaVu Sans, 16px"},
    };
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strong<UIFont> f = UIFont::fontWithName(c.name, 16);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->weight(), c.weight);
        EXPECT_EQ(f->italic(), c.italic);
        EXPECT_EQ(f->pangoDescription(), c.description);
        // The description must resolve to the installed Inter face of that weight.
        PangoFontDescription* want = pango_font_description_from_string(c.description);
        PangoFont* font = pango_font_map_load_font(map, ctx, want);
        ASSERT_NE(font, nullptr);
        PangoFontDescription* got = pango_font_describe(font);
        EXPECT_STREQ(pango_font_description_get_family(got), "Inter");
        EXPECT_EQ(pango_font_description_get_weight(got), c.weight);
        pango_font_description_free(got);
        pango_font_description_free(want);
        g_object_unref(font);
    }
    g_object_unref(ctx);
    EXPECT_EQ(UIFont::systemFontOfSize(12)->weight(), 400);
    EXPECT_EQ(UIFont::boldSystemFontOfSize(14)->pangoDescription(), "Inter,DejaVu Sans, Bold 14px");
    EXPECT_FALSE(UIFont::fontWithName("", 12));
    EXPECT_FALSE(UIFont::fontWithName("HelveticaNeue", 0));
}

TEST(Font, SymbolsInterLacksComeFromTheFallback) {
    // The app's save and failure messages are single symbols.
    for (const char* name : {"HelveticaNeue-UltraLight", "HelveticaNeue-Light", ".SystemFont-Bold", "HelveticaNeue"}) {
        SCOPED_TRACE(name);
        auto f = UIFont::fontWithName(name, 13);
        // Zero means that each character found a glyph in Inter or in a fallback face.
        EXPECT_EQ(Canvas::missingGlyphCount("\u2639", f.get()), 0);
        EXPECT_EQ(Canvas::missingGlyphCount("\u263B", f.get()), 0);
        EXPECT_EQ(Canvas::missingGlyphCount("Saved \u263B", f.get()), 0);
    }
    // An unassigned code point has no glyph anywhere, so the count does see gaps.
    EXPECT_EQ(Canvas::missingGlyphCount("a\U0010FFFDb", UIFont::systemFontOfSize(13).get()), 1);
}
