#pragma once
// The desktop's notification server (org.freedesktop.Notifications 1.2 on the session
// bus), served on the main run loop through sd-bus. It reads and checks each call and
// hands a well-formed notification to its delegate, which turns it into a bulletin;
// the delegate tells it back when a notification closes or its default action is
// invoked, and it emits the signals.
#include "platform/objc/Object.h"

#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <set>
#include <optional>
#include <string>

class UIImage;
struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

// One Notify call, checked and reduced.
struct DesktopNotification {
    std::string appName;           // app_name
    std::string desktopEntry;      // the "desktop-entry" hint, ".desktop" removed, or empty
    std::string appIcon;           // app_icon
    objc::Strong<UIImage> image;   // the "image-data" or "image-path" hint, decoded, or null
    std::string title;             // summary (plain text, bounded)
    std::string message;           // body, its markup reduced to plain text
    uint32_t replacesID = 0;       // replaces_id, 0 for a new notification
    bool hasDefaultAction = false; // actions include "default"
    uint8_t urgency = 1;           // 0 low, 1 normal, 2 critical
    int32_t expireTimeout = -1;    // expire_timeout, milliseconds (-1 and 0: the banner's own stay)

    // The application it comes from, and so its bulletin's section: the desktop-entry
    // hint, else app_name, else the server's own name.
    std::string application() const;
};

class NotificationServer {
public:
    // Reasons of NotificationClosed.
    enum CloseReason : uint32_t {
        Expired = 1,
        Dismissed = 2,
        Closed = 3,
        Undefined = 4
    };
    enum class State {
        Off,
        Serving,
        Refused,
        Lost
    };

    struct Delegate {
        // The id the notification will have (its replaces_id when that is still shown), 0
        // when it cannot be shown; nothing is posted yet, so the caller's answer goes out first.
        std::function<uint32_t(const DesktopNotification&)> idFor;
        // Posts (or, for a replaces_id it still shows, updates) the bulletin; its id.
        std::function<uint32_t(const DesktopNotification&)> notify;
        // Takes the notification's bulletin away (CloseNotification); false when it was not shown.
        std::function<bool(uint32_t id)> close;
    };

    static constexpr const char* kBusName = "org.freedesktop.Notifications";
    static constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
    static constexpr const char* kServerName = "Parlume";
    static constexpr const char* kVendor = "Parlume";
    static constexpr const char* kVersion = "1.0";
    static constexpr const char* kSpecVersion = "1.2";
    // The error of a CloseNotification whose id is not the caller's to close, or is no notification.
    static constexpr const char* kErrorNoSuchNotification = "org.freedesktop.Notifications.Error.NoSuchNotification";

    NotificationServer() = default;
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    // Connects to the session bus and asks for the name; with replace, takes it from a
    // server that allows replacement. False with the reason when the name is not ours
    // (the server then serves nothing).
    bool start(Delegate delegate, bool replace, std::string* message);
    void stop();

    State state() const { return state_; }
    // One word for status lines: off, serving, refused, lost.
    const char* stateName() const;

    // The notification left the screen (banner timed out or was swept away) or was
    // taken away: NotificationClosed once per notification; ids of other sources are ignored.
    // A critical notification does not expire: its banner leaving does not close it (see isCritical).
    void notificationClosed(uint32_t id, CloseReason reason);
    // A row of the notification was tapped: ActionInvoked(id, "default") when it has that action.
    void defaultActionInvoked(uint32_t id);
    // Whether the id is one this server gave out and has not closed.
    bool isOpen(uint32_t id) const { return open_.count(id) > 0; }
    // Whether the id is of an open notification of urgency 2 (critical).
    bool isCritical(uint32_t id) const { return critical_.count(id) > 0; }
    // The notification's bulletin has left the list: its id is no one's to replace or close any more.
    void forget(uint32_t id);
    // The application that posted the id over the bus, or null for ids it did not give out
    // (bulletins of the device's own apps) and those forgotten.
    const std::string* ownerOf(uint32_t id) const;
    // Senders whose applications are remembered for CloseNotification.
    static constexpr size_t kMaxSenders = 256;

private:
    // The bus's method and signal handlers (sd-bus callbacks), defined with the calls.
    struct Calls;
    friend struct Calls;
    // Reads the calls waiting, a bounded batch per pass so a flood keeps the loop turning.
    void processIncoming();
    void flush();
    void emit(const char* member, const char* types, uint32_t id, uint32_t reasonOrZero, const char* key);
    // Why the name is taken, naming its owner when the bus tells.
    std::string ownerDescription();

    sd_bus* bus_ = nullptr;                // the session bus connection, or null
    sd_bus_slot* objectSlot_ = nullptr;    // the exported object
    sd_bus_slot* nameLostSlot_ = nullptr;  // NameLost match
    int fd_ = -1;                          // bus fd watched by the run loop
    bool processingQueued_ = false;        // a continuation of processIncoming is posted
    State state_ = State::Off;             // what start() achieved
    Delegate delegate_;                    // turns notifications into bulletins
    std::set<uint32_t> open_;              // ids given out whose NotificationClosed is still due
    std::set<uint32_t> withDefaultAction_; // ids whose rows invoke "default" when tapped, until closed
    std::set<uint32_t> critical_;          // ids of urgency 2: their banners' time does not close them
    // Who may replace or close a notification: the application that posted it. The
    // protocol gives ids no owner, so without this any client could rewrite any row.
    std::map<uint32_t, std::string> owners_; // id -> application, while its bulletin is listed
    // CloseNotification carries no application: a sender may close what its applications
    // posted. The most recent senders, newest last.
    std::deque<std::pair<std::string, std::set<std::string>>> senders_;
    // Notes that the sender (its unique bus name) posted as the application.
    void noteSender(const char* sender, const std::string& application);
    bool senderPostedAs(const char* sender, const std::string& application) const;
};

namespace notificationserver {
// Premultiplied RGBA from an image-data hint (width, height, rowstride, has_alpha,
// bits_per_sample, channels, data), checked against the platform's limits; null when malformed.
// With maxSide, a larger picture is shrunk to fit it (scale 2) as it is read, so that its
// full size is never allocated.
objc::Strong<UIImage> imageFromHint(int32_t width, int32_t height, int32_t rowstride, bool hasAlpha, int32_t bitsPerSample,
                                    int32_t channels, const uint8_t* data, size_t size, int maxSide = 0);
} // namespace notificationserver
