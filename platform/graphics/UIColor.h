#pragma once
// Colours: red, green, blue and alpha in 0…1 (straight, not premultiplied), or a
// pattern that repeats an image.
#include "platform/objc/Runtime.h"

class UIImage;

class UIColor : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIColor)
public:
    UIColor() = default;

    static objc::Strong<UIColor> colorWithRed(double r, double g, double b, double a);
    static objc::Strong<UIColor> colorWithWhite(double w, double a);
    // A colour that fills with the image repeated from the origin of the drawing space; null without an image.
    static objc::Strong<UIColor> colorWithPatternImage(UIImage* image);

    static objc::Strong<UIColor> blackColor();
    static objc::Strong<UIColor> darkGrayColor();  // white 1/3
    static objc::Strong<UIColor> lightGrayColor(); // white 2/3
    static objc::Strong<UIColor> whiteColor();     // one shared object, the same every call
    static objc::Strong<UIColor> grayColor();      // white 0.5
    static objc::Strong<UIColor> redColor();
    static objc::Strong<UIColor> greenColor();
    static objc::Strong<UIColor> blueColor();
    static objc::Strong<UIColor> cyanColor();
    static objc::Strong<UIColor> yellowColor();
    static objc::Strong<UIColor> magentaColor();
    static objc::Strong<UIColor> orangeColor(); // (1, 0.5, 0)
    static objc::Strong<UIColor> purpleColor(); // (0.5, 0, 0.5)
    static objc::Strong<UIColor> brownColor();  // (0.6, 0.4, 0.2)
    static objc::Strong<UIColor> clearColor();  // black with alpha 0

    // The same colour (or pattern) with another alpha.
    objc::Strong<UIColor> colorWithAlphaComponent(double a) const;
    // Writes the components to the non-null pointers; false for a pattern colour.
    bool getRed(double* r, double* g, double* b, double* a) const;
    // Layers take colours in this form; it is the colour itself.
    UIColor* CGColor() const { return const_cast<UIColor*>(this); }

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }
    UIImage* patternImage() const { return pattern_.get(); }

private:
    double red_ = 0;                // 0…1
    double green_ = 0;              // 0…1
    double blue_ = 0;               // 0…1
    double alpha_ = 1;              // 0…1; for a pattern, multiplies the image's own alpha
    objc::Strong<UIImage> pattern_; // the repeated image of a pattern colour, else null
};
