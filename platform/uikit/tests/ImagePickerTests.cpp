// The photo library picker's view on a device of its own: the grid lists the library's
// pictures newest first, leaves out what does not decode, shows thumbnails as the
// workers finish them, and hands back the whole decoded picture of the cell tapped.
#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/tests/TestImages.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/uikit/PhotoLibrary.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/_UIImagePickerView.h"
#include "platform/uikit/_UIPhotoGridView.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace objc;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> solidRGB(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> out;
    out.reserve(size_t(w) * h * 3);
    for (int i = 0; i < w * h; ++i) out.insert(out.end(), {r, g, b});
    return out;
}

// A device root of its own with a photo library whose files were taken a minute apart.
struct PhotoDevice : ::testing::Test {
    void SetUp() override {
        previousRoot = device::root();
        char tmpl[] = "/tmp/parlume-picker-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        device::setRoot(root);
        NSRunLoop::mainRunLoop()->useManualClock(0);
    }
    void TearDown() override {
        NSRunLoop::mainRunLoop()->advance(1);
        NSRunLoop::mainRunLoop()->useRealClock();
        device::setRoot(previousRoot);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void makeLibrary() { fs::create_directories(root + photolibrary::kFolder); }
    // Writes a file into the library, `age` minutes old.
    void addFile(const std::string& name, const std::vector<uint8_t>& bytes, int age) {
        makeLibrary();
        std::string path = root + photolibrary::kFolder + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        timespec times[2] = {{std::time(nullptr), 0}, {std::time(nullptr) - 60 * age, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    // Runs the main loop until the workers are through, bounded in real time.
    bool waitForThumbnails(_UIImagePickerView* view) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!view->thumbnailsFinished()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            NSRunLoop::mainRunLoop()->advance(0.01);
        }
        return true;
    }
    std::string previousRoot;
    std::string root;
};

std::string lib(const char* name) { return std::string(photolibrary::kFolder) + name; }

} // namespace

TEST_F(PhotoDevice, LibraryIsTheFolderOfPicturesNewestFirst) {
    EXPECT_FALSE(photolibrary::isAvailable());
    EXPECT_TRUE(photolibrary::pictures().empty());
    makeLibrary();
    EXPECT_TRUE(photolibrary::isAvailable());
    addFile("old.png", {1}, 30);
    addFile("IMG_1.JPG", {1}, 20);
    addFile("b.jpeg", {1}, 10);
    addFile("a.jpeg", {1}, 10); // same time: the name decides, descending
    addFile("notes.txt", {1}, 0);
    addFile(".png", {1}, 0);
    fs::create_directory(root + lib("folder.png"));
    fs::create_symlink(root + lib("old.png"), root + lib("link.png"));
    EXPECT_EQ(photolibrary::pictures(),
              (std::vector<std::string>{lib("b.jpeg"), lib("a.jpeg"), lib("IMG_1.JPG"), lib("old.png")}));
}

// A picture that does not decode, and one above the pixel limit, leave the grid; the
// rest show their thumbnails in library order; a tap hands over the whole picture.
TEST_F(PhotoDevice, GridLeavesOutWhatDoesNotDecodeAndPicksTheTappedPicture) {
    addFile("red.png", testimg::makePNG({64, 48, PNG_COLOR_TYPE_RGB, 8, solidRGB(64, 48, 255, 0, 0)}), 40);
    addFile("green.jpg", testimg::makeJPEG(800, 600, 3, solidRGB(800, 600, 0, 200, 0)), 30);
    std::vector<uint8_t> broken = testimg::makePNG({64, 64, PNG_COLOR_TYPE_RGB, 8, solidRGB(64, 64, 9, 9, 9)});
    broken.resize(broken.size() / 2);
    addFile("broken.png", broken, 20);
    // 1-bit rows of zeros: small on disk, one row too many for the limit.
    const int w = 100000, h = static_cast<int>(UIImage::maxPixels() / w + 1);
    addFile("huge.png", testimg::makePNG({w, h, PNG_COLOR_TYPE_GRAY, 1, std::vector<uint8_t>(size_t(w / 8) * h, 0)}), 15);
    addFile("blue.png", testimg::makePNG({30, 90, PNG_COLOR_TYPE_RGB, 8, solidRGB(30, 90, 0, 0, 255)}), 10);

    auto window = UIWindow::create();
    auto picker = UIView::create<_UIImagePickerView>(window->bounds());
    window->addSubview(picker);
    std::vector<std::string> picked;
    Strong<UIImage> pickedImage;
    int cancels = 0;
    picker->setPickHandler([&](UIImage* image, const std::string& path) {
        pickedImage = image;
        picked.push_back(path);
    });
    picker->setCancelHandler([&] { ++cancels; });
    picker->loadLibrary();
    // The grid is up at once with a cell for every candidate, newest first.
    EXPECT_EQ(picker->shownPictures(),
              (std::vector<std::string>{lib("blue.png"), lib("huge.png"), lib("broken.png"), lib("green.jpg"), lib("red.png")}));
    ASSERT_TRUE(waitForThumbnails(picker));
    EXPECT_EQ(picker->shownPictures(), (std::vector<std::string>{lib("blue.png"), lib("green.jpg"), lib("red.png")}));
    EXPECT_TRUE(picker->emptyLabel()->isHidden());

    // Square thumbnails at the screen's pixels, in four columns.
    window->layoutIfNeeded();
    _UIPhotoGridView* grid = picker->grid();
    const double side = grid->cellSide();
    EXPECT_NEAR(side, (320 - 3 * _UIPhotoGridView::kSpacing) / 4, 1e-9);
    UIImageView* blue = grid->cellForPhoto(0);
    ASSERT_TRUE(blue && blue->image());
    EXPECT_EQ(blue->image()->pixelWidth(), int(std::ceil(side * 2)));
    EXPECT_EQ(blue->image()->pixelHeight(), blue->image()->pixelWidth());
    EXPECT_EQ(blue->image()->data()[2], 255);
    CGRect first = blue->convertRectToView(blue->bounds(), nullptr);
    EXPECT_NEAR(first.origin.y,
                _UIImagePickerView::kStatusBarHeight + _UIImagePickerView::kBarHeight + _UIPhotoGridView::kSpacing, 1e-9);
    UIImageView* green = grid->cellForPhoto(3);
    ASSERT_TRUE(green);
    CGRect second = green->convertRectToView(green->bounds(), nullptr);
    EXPECT_NEAR(second.origin.x, side + _UIPhotoGridView::kSpacing, 1e-9);
    EXPECT_DOUBLE_EQ(second.origin.y, first.origin.y);

    // A tap on the green cell hands over the whole green picture.
    window->sendTouch(CGPointMake(second.origin.x + side / 2, second.origin.y + side / 2));
    ASSERT_EQ(picked, std::vector<std::string>{lib("green.jpg")});
    ASSERT_TRUE(pickedImage);
    EXPECT_EQ(pickedImage->pixelWidth(), 800);
    EXPECT_EQ(pickedImage->pixelHeight(), 600);
    EXPECT_NEAR(pickedImage->data()[(300 * 800 + 400) * 4 + 1], 200, 3);
    // A drag that starts on a cell scrolls rather than picks; the gap picks nothing.
    window->sendDrag(CGPointMake(first.origin.x + 10, first.origin.y + 10),
                     CGPointMake(first.origin.x + 10, first.origin.y + 200), 8);
    window->sendTouch(CGPointMake(side + 1, first.origin.y + 10));
    EXPECT_EQ(picked.size(), 1u);

    // "Cancel" in the bar.
    CGRect c = picker->cancelLabel()->convertRectToView(picker->cancelLabel()->bounds(), nullptr);
    window->sendTouch(CGPointMake(c.origin.x + c.size.width - 20, c.origin.y + c.size.height / 2));
    EXPECT_EQ(cancels, 1);
}

// A library with nothing that decodes says so.
TEST_F(PhotoDevice, EmptyLibrarySaysSo) {
    makeLibrary();
    auto empty = UIView::create<_UIImagePickerView>(CGRectMake(0, 0, 320, 568));
    empty->loadLibrary();
    EXPECT_FALSE(empty->emptyLabel()->isHidden());
    EXPECT_EQ(empty->emptyLabel()->displayedText(), "No Photos");

    addFile("only.png", {0x89, 'P', 'N', 'G', 0, 0, 0, 0}, 0);
    auto broken = UIView::create<_UIImagePickerView>(CGRectMake(0, 0, 320, 568));
    broken->loadLibrary();
    EXPECT_TRUE(broken->emptyLabel()->isHidden()); // until its one picture fails
    ASSERT_TRUE(waitForThumbnails(broken));
    EXPECT_EQ(broken->grid()->cellCount(), 0u);
    EXPECT_FALSE(broken->emptyLabel()->isHidden());
}

// Going away while the workers decode stops them; nothing is delivered to a view that is gone.
TEST_F(PhotoDevice, PickerThatGoesStopsItsWorkers) {
    auto jpeg = testimg::makeJPEG(1600, 1200, 3, solidRGB(1600, 1200, 10, 20, 30));
    for (int i = 0; i < 24; ++i) addFile("p" + std::to_string(i) + ".jpg", jpeg, i);
    {
        auto picker = UIView::create<_UIImagePickerView>(CGRectMake(0, 0, 320, 568));
        picker->loadLibrary();
        EXPECT_EQ(picker->grid()->cellCount(), 24u);
    }
    NSRunLoop::mainRunLoop()->advance(0.1); // whatever was posted finds the loader gone
}

namespace {

// A page that opens the picker as the app's picture button does, and dismisses it when
// a picture arrives or the user cancels.
class PickerPage : public NSObject {
    OBJC_CLASS_DECLARE(PickerPage)
public:
    std::vector<std::string> calls;
    Strong<UIImage> image;
    void didFinish(UIImagePickerController* picker, UIImage* picked, NSDictionary* info) {
        calls.push_back(info ? "picked with info" : "picked");
        image = picked;
        picker->dismissViewController(true);
    }
    void didCancel(UIImagePickerController* picker) {
        calls.push_back("cancelled");
        picker->dismissViewController(true);
    }
};
void PickerPage::registerMethods(ClassBuilder<PickerPage>& b) {
    b.method<&PickerPage::didFinish>("imagePickerController:didFinishPickingImage:editingInfo:");
    b.method<&PickerPage::didCancel>("imagePickerControllerDidCancel:");
}
OBJC_CLASS_DEFINE(PickerPage, NSObject)

// Hears the newer media call only, and has no cancel handler.
class MediaOnly : public NSObject {
    OBJC_CLASS_DECLARE(MediaOnly)
public:
    Strong<UIImage> image;
    void didFinish(UIImagePickerController*, NSDictionary* info) {
        image = cast<UIImage>(info->objectForKey("UIImagePickerControllerOriginalImage"));
    }
};
void MediaOnly::registerMethods(ClassBuilder<MediaOnly>& b) {
    b.method<&MediaOnly::didFinish>("imagePickerController:didFinishPickingMediaWithInfo:");
}
OBJC_CLASS_DEFINE(MediaOnly, NSObject)

CGPoint middleOf(UIView* v) {
    CGRect r = v->convertRectToView(v->bounds(), nullptr);
    return CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
}

} // namespace

// The whole flow through the runtime, as a page drives it: available only with the
// folder, presented modally, a picture that does not decode left out, a tap handing the
// decoded picture to the delegate, which dismisses; Cancel likewise.
TEST_F(PhotoDevice, PickerFlowThroughTheDelegate) {
    auto available = [&] {
        return send<bool>(static_cast<Object*>(UIImagePickerController::classObject()), "isSourceTypeAvailable:"_sel,
                          long(UIImagePickerControllerSourceTypePhotoLibrary));
    };
    EXPECT_FALSE(available());
    addFile("orange.png", testimg::makePNG({40, 40, PNG_COLOR_TYPE_RGB, 8, solidRGB(40, 40, 255, 128, 0)}), 20);
    addFile("garbage.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4}, 10);
    addFile("teal.jpg", testimg::makeJPEG(64, 48, 3, solidRGB(64, 48, 0, 128, 128)), 30);
    EXPECT_TRUE(available());
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera));

    auto window = UIWindow::create();
    window->makeKeyAndVisible();
    auto presenter = UIViewController::create<UIViewController>();
    window->addSubview(presenter->view());
    auto page = make<PickerPage>();
    auto open = [&] {
        auto picker = UIViewController::create<UIImagePickerController>();
        send(picker, "setSourceType:"_sel, long(UIImagePickerControllerSourceTypePhotoLibrary));
        send(picker, "setDelegate:"_sel, static_cast<Object*>(page.get()));
        presenter->presentViewController(picker, true);
        NSRunLoop::mainRunLoop()->advance(0.5);
        EXPECT_TRUE(waitForThumbnails(picker->pickerView()));
        window->layoutIfNeeded();
        return picker;
    };

    auto picker = open();
    EXPECT_EQ(presenter->presentedViewController().get(), picker.get());
    EXPECT_TRUE(picker->view()->isDescendantOfView(window));
    EXPECT_EQ(picker->pickerView()->shownPictures(), (std::vector<std::string>{lib("orange.png"), lib("teal.jpg")}));
    UIImageView* teal = picker->pickerView()->grid()->cellForPhoto(2);
    ASSERT_TRUE(teal);
    window->sendTouch(middleOf(teal));
    EXPECT_EQ(page->calls, std::vector<std::string>{"picked"});
    ASSERT_TRUE(page->image);
    EXPECT_EQ(page->image->pixelWidth(), 64);
    EXPECT_NEAR(page->image->data()[(24 * 64 + 32) * 4 + 2], 128, 4);
    NSRunLoop::mainRunLoop()->advance(0.5);
    EXPECT_EQ(presenter->presentedViewController().get(), nullptr);
    EXPECT_FALSE(picker->view()->isDescendantOfView(window));

    picker = open();
    window->sendTouch(middleOf(picker->pickerView()->cancelLabel()));
    EXPECT_EQ(page->calls, (std::vector<std::string>{"picked", "cancelled"}));
    NSRunLoop::mainRunLoop()->advance(0.5);
    EXPECT_EQ(presenter->presentedViewController().get(), nullptr);

    // A delegate of the newer kind gets the picture in the info; without a cancel
    // handler the picker goes by itself.
    auto media = make<MediaOnly>();
    picker = open();
    picker->setDelegate(media);
    EXPECT_EQ(picker->pickerView()->grid()->cellForPhoto(0), nullptr); // the garbage, left out
    ASSERT_TRUE(picker->pickerView()->grid()->cellForPhoto(1));
    window->sendTouch(middleOf(picker->pickerView()->grid()->cellForPhoto(1)));
    ASSERT_TRUE(media->image);
    EXPECT_EQ(media->image->pixelWidth(), 40);
    window->sendTouch(middleOf(picker->pickerView()->cancelLabel()));
    NSRunLoop::mainRunLoop()->advance(0.5);
    EXPECT_EQ(presenter->presentedViewController().get(), nullptr);
}
