#include "ViewController.h"

using objc::operator""_sel;

void ViewController::registerMethods(objc::ClassBuilder<ViewController>& b) {
    b.method<&ViewController::viewDidLoad>("viewDidLoad");
}
OBJC_CLASS_DEFINE(ViewController, UIViewController)

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

void ViewController::viewDidLoad() {
    objc::sendSuper(this, ViewController::classObject(), "viewDidLoad"_sel);
}
