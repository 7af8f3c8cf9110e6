#include "NotificationServer.h"

#include "DesktopApps.h"
#include "NotificationMarkup.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Calls read per pass of the run loop; the rest wait for the next pass.
constexpr int kCallsPerPass = 64;
// Most actions and hints one call may carry.
constexpr size_t kMaxActions = 64;
constexpr size_t kMaxHints = 128;

// "body-markup" tells programs they may send tags in the body; plainText() reduces them to text.
const char* const kCapabilities[] = {"body", "body-markup", "actions", "persistence", "icon-static"};

// The returned value is a negative errno, so a handler can return it directly and sd-bus sends the
// filled error to the caller.
int invalid(sd_bus_error* error, const char* why) { return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, why); }

// Reads one hint's value when its variant holds the expected type; skips it otherwise.
// 1 read, 0 skipped, negative on a broken message.
int readVariantString(sd_bus_message* m, std::string* out) {
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, nullptr, &contents);
    if (r < 0) return r;
    // A hint of an unexpected type is skipped whole, which leaves the read position after the
    // variant so that the next hint can be read.
    if (!contents || std::strcmp(contents, "s") != 0) return sd_bus_message_skip(m, "v") < 0 ? -EBADMSG : 0;
    const char* s = nullptr;
    r = sd_bus_message_read(m, "v", "s", &s);
    if (r < 0) return r;
    *out = s ? s : "";
    return 1;
}

// Raw fields of an image hint, unchecked until imageFromHint(). data points into the message's own
// memory, so it must be used while the message is alive.
struct ImageHint {
    int32_t width = 0, height = 0, rowstride = 0, bits = 0, channels = 0;
    // sd-bus stores a D-Bus boolean as an int; a bool here would be too small for the write.
    int hasAlpha = 0;
    const void* data = nullptr;
    size_t size = 0;
};

// 1 read, 0 another type (skipped), negative on a broken message.
int readImageHint(sd_bus_message* m, ImageHint* h) {
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, nullptr, &contents);
    if (r < 0) return r;
    if (!contents || std::strcmp(contents, "(iiibiiay)") != 0) return sd_bus_message_skip(m, "v") < 0 ? -EBADMSG : 0;
    if ((r = sd_bus_message_enter_container(m, 'v', "(iiibiiay)")) < 0) return r;
    if ((r = sd_bus_message_enter_container(m, 'r', "iiibiiay")) < 0) return r;
    if ((r = sd_bus_message_read(m, "iiibii", &h->width, &h->height, &h->rowstride, &h->hasAlpha, &h->bits, &h->channels)) < 0)
        return r;
    if ((r = sd_bus_message_read_array(m, 'y', &h->data, &h->size)) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    return 1;
}

std::string withoutDesktopSuffix(std::string id) {
    // The length must exceed 8, so a bare ".desktop" is kept and does not become an empty id.
    // "org.app.desktop" gives "org.app".
    if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0) id.resize(id.size() - 8);
    return id;
}

} // namespace

namespace notificationserver {

objc::Strong<UIImage> imageFromHint(int32_t width, int32_t height, int32_t rowstride, bool hasAlpha, int32_t bitsPerSample,
                                    int32_t channels, const uint8_t* data, size_t size, int maxSide) {
    if (width <= 0 || height <= 0 || bitsPerSample != 8) return nullptr;
    if (channels != (hasAlpha ? 4 : 3)) return nullptr;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > UIImage::maxPixels()) return nullptr;
    uint64_t rowBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(channels);
    if (rowstride < 0 || static_cast<uint64_t>(rowstride) < rowBytes) return nullptr;
    // The last row need not be padded to the stride.
    uint64_t needed = static_cast<uint64_t>(rowstride) * static_cast<uint64_t>(height - 1) + rowBytes;
    if (!data || size < needed) return nullptr;
    auto premultiplied = [&](int32_t x, int32_t y, uint8_t* out) {
        const uint8_t* p = data + static_cast<size_t>(y) * static_cast<size_t>(rowstride) +
                           static_cast<size_t>(x) * static_cast<size_t>(channels);
        unsigned a = hasAlpha ? p[3] : 255;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
        out[3] = static_cast<uint8_t>(a);
    };
    if (maxSide > 0 && (width > maxSide || height > maxSide)) return shrinkPixelsToFit(width, height, maxSide, 2, premultiplied);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int32_t x = 0; x < width; ++x) premultiplied(x, y, out + x * 4);
    }
    return UIImage::imageWithPixels(width, height, 1, std::move(rgba));
}

} // namespace notificationserver

std::string DesktopNotification::application() const {
    return !desktopEntry.empty() ? desktopEntry : !appName.empty() ? appName : std::string(NotificationServer::kBusName);
}

// sd-bus calls plain functions, so these are static and get the server back through the userdata
// pointer that start() registers. Being a nested friend gives them the private sets and the
// delegate.
struct NotificationServer::Calls {
    static int onNotify(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onCloseNotification(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onGetCapabilities(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onGetServerInformation(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onNameLost(sd_bus_message* m, void* self, sd_bus_error* error);
};

NotificationServer::~NotificationServer() { stop(); }

const char* NotificationServer::stateName() const {
    switch (state_) {
    case State::Off:
        return "off";
    case State::Serving:
        return "serving";
    case State::Refused:
        return "refused";
    case State::Lost:
        return "lost";
    }
    return "off";
}

bool NotificationServer::start(Delegate delegate, bool replace, std::string* message) {
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetCapabilities", "", "as", &Calls::onGetCapabilities, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &Calls::onNotify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("CloseNotification", "u", "", &Calls::onCloseNotification, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetServerInformation", "", "ssss", &Calls::onGetServerInformation, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
        SD_BUS_SIGNAL("ActionInvoked", "us", 0),
        SD_BUS_VTABLE_END,
    };
    stop();
    delegate_ = std::move(delegate);
    auto fail = [&](State s, std::string why) {
        if (message) *message = std::move(why);
        stop();
        state_ = s;
        return false;
    };
    int r = sd_bus_open_user(&bus_);
    if (r < 0) return fail(State::Refused, std::string("cannot connect to the session bus: ") + std::strerror(-r));
    r = sd_bus_add_object_vtable(bus_, &objectSlot_, kObjectPath, kBusName, vtable, this);
    if (r < 0) return fail(State::Refused, std::string("cannot export the notification server: ") + std::strerror(-r));
    sd_bus_match_signal(bus_, &nameLostSlot_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameLost",
                        &Calls::onNameLost, this);
    uint64_t flags = SD_BUS_NAME_ALLOW_REPLACEMENT | (replace ? SD_BUS_NAME_REPLACE_EXISTING : 0);
    r = sd_bus_request_name(bus_, kBusName, flags);
    if (r == -EEXIST || r == -EALREADY) {
        std::string owner = ownerDescription();
        return fail(State::Refused,
                    std::string(kBusName) + " is owned by another server" + owner +
                        (replace ? ", which does not let it be replaced" : "; boot with --replace to take it over"));
    }
    if (r < 0) return fail(State::Refused, std::string("cannot own ") + kBusName + ": " + std::strerror(-r));
    fd_ = sd_bus_get_fd(bus_);
    NSRunLoop::mainRunLoop()->addFileDescriptor(fd_, [this] { processIncoming(); });
    state_ = State::Serving;
    // Messages read along with the name's reply are waiting already.
    processIncoming();
    if (message) *message = std::string("serving ") + kBusName + " on the session bus";
    return true;
}

void NotificationServer::stop() {
    if (fd_ >= 0) NSRunLoop::mainRunLoop()->removeFileDescriptor(fd_);
    fd_ = -1;
    if (objectSlot_) objectSlot_ = sd_bus_slot_unref(objectSlot_);
    if (nameLostSlot_) nameLostSlot_ = sd_bus_slot_unref(nameLostSlot_);
    if (bus_) {
        sd_bus_flush(bus_);
        bus_ = sd_bus_flush_close_unref(bus_);
    }
    open_.clear();
    withDefaultAction_.clear();
    critical_.clear();
    owners_.clear();
    senders_.clear();
    state_ = State::Off;
}

// Returns a suffix such as " (pid 42, name)", the unique bus name when no pid is known, or an
// empty string when the bus tells nothing.
std::string NotificationServer::ownerDescription() {
    sd_bus_creds* creds = nullptr;
    std::string out;
    if (sd_bus_get_name_creds(bus_, kBusName, SD_BUS_CREDS_PID | SD_BUS_CREDS_COMM | SD_BUS_CREDS_UNIQUE_NAME, &creds) >= 0) {
        pid_t pid = 0;
        const char* comm = nullptr;
        const char* unique = nullptr;
        sd_bus_creds_get_unique_name(creds, &unique);
        if (sd_bus_creds_get_pid(creds, &pid) >= 0 && pid > 0) {
            out = " (pid " + std::to_string(pid);
            if (sd_bus_creds_get_comm(creds, &comm) >= 0 && comm) out += std::string(", ") + comm;
            out += ")";
        } else if (unique) {
            out = std::string(" (") + unique + ")";
        }
        // comm and unique point into creds, so they are copied into out before this release.
        sd_bus_creds_unref(creds);
    }
    return out;
}

void NotificationServer::processIncoming() {
    processingQueued_ = false;
    if (!bus_) return;
    for (int i = 0; i < kCallsPerPass; ++i) {
        int r = sd_bus_process(bus_, nullptr);
        if (!bus_) return;
        if (r < 0) {
            std::fprintf(stderr, "SpringBoard: the session bus went away (%s); the notification server stops\n",
                         std::strerror(-r));
            stop();
            state_ = State::Lost;
            return;
        }
        if (r == 0) {
            flush();
            return;
        }
    }
    flush();
    // More may be read already; the next pass goes on after timers and drawing had their turn.
    if (!processingQueued_) {
        processingQueued_ = true;
        NSRunLoop::mainRunLoop()->post([this] { processIncoming(); });
    }
}

void NotificationServer::flush() {
    // Sends queued messages now instead of leaving them until the bus is next processed.
    if (bus_) sd_bus_flush(bus_);
}

int NotificationServer::Calls::onNameLost(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<NotificationServer*>(userdata);
    const char* name = nullptr;
    // The bus reports the loss of other names with the same signal, so anything but the server's
    // own name is ignored.
    if (sd_bus_message_read(m, "s", &name) < 0 || !name || std::strcmp(name, kBusName) != 0) return 0;
    std::fprintf(stderr, "SpringBoard: another server took %s; the notification server stops\n", kBusName);
    // Not from inside sd-bus's dispatch: the connection is closed on the next pass.
    NSRunLoop::mainRunLoop()->post([self] {
        self->stop();
        // Assigned after stop(), which would otherwise leave the state at Off.
        self->state_ = State::Lost;
    });
    return 0;
}

int NotificationServer::Calls::onGetCapabilities(sd_bus_message* m, void*, sd_bus_error*) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r < 0) return r;
    // r carries the first failure through the steps below: later steps are skipped, but the reply
    // is still released.
    r = sd_bus_message_open_container(reply, 'a', "s");
    for (const char* c : kCapabilities)
        if (r >= 0) r = sd_bus_message_append(reply, "s", c);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    // With a null bus, sd-bus uses the one the reply belongs to. Sending takes its own reference,
    // so the release below is still needed.
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int NotificationServer::Calls::onGetServerInformation(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "ssss", kServerName, kVendor, kVersion, kSpecVersion);
}

int NotificationServer::Calls::onCloseNotification(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto* self = static_cast<NotificationServer*>(userdata);
    uint32_t id = 0;
    int r = sd_bus_message_read(m, "u", &id);
    if (r < 0) return invalid(error, "CloseNotification takes a notification id");
    if (id == 0) return invalid(error, "0 is no notification id");
    // Only what came over the bus from one of the sender's applications; anything else,
    // shown or not, is as good as absent to it, and stays.
    const std::string* owner = self->ownerOf(id);
    if (!owner || !self->senderPostedAs(sd_bus_message_get_sender(m), *owner))
        return sd_bus_error_set(error, kErrorNoSuchNotification, "no notification of this application has that id");
    bool shown = self->delegate_.close && self->delegate_.close(id);
    r = sd_bus_reply_method_return(m, "");
    if (shown || self->isOpen(id)) self->notificationClosed(id, Closed);
    self->withDefaultAction_.erase(id);
    self->forget(id);
    return r;
}

int NotificationServer::Calls::onNotify(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto* self = static_cast<NotificationServer*>(userdata);
    DesktopNotification n;
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    int r = sd_bus_message_read(m, "susss", &app, &n.replacesID, &icon, &summary, &body);
    if (r < 0) return invalid(error, "Notify takes (susssasa{sv}i)");
    n.appName = notificationmarkup::bounded(app ? app : "", 256);
    n.appIcon = icon ? icon : "";
    n.title = notificationmarkup::bounded(summary ? summary : "");
    n.message = notificationmarkup::plainText(body ? body : "");

    // actions: key, label pairs.
    if ((r = sd_bus_message_enter_container(m, 'a', "s")) < 0) return invalid(error, "actions must be a string array");
    size_t count = 0;
    const char* action = nullptr;
    while ((r = sd_bus_message_read(m, "s", &action)) > 0) {
        if (++count > kMaxActions * 2) return invalid(error, "too many actions");
        if (count % 2 == 1 && action && std::strcmp(action, "default") == 0) n.hasDefaultAction = true;
    }
    if (r < 0 || sd_bus_message_exit_container(m) < 0) return invalid(error, "actions must be a string array");
    if (count % 2 != 0) return invalid(error, "actions come in pairs of identifier and label");

    // hints
    if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return invalid(error, "hints must be a{sv}");
    size_t hints = 0;
    std::string imagePath;
    ImageHint image;
    bool hasImage = false;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        if (++hints > kMaxHints) return invalid(error, "too many hints");
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0 || !key) return invalid(error, "malformed hint");
        int got = 0;
        if (std::strcmp(key, "desktop-entry") == 0) {
            got = readVariantString(m, &n.desktopEntry);
        } else if (std::strcmp(key, "image-path") == 0 || std::strcmp(key, "image_path") == 0) {
            got = readVariantString(m, &imagePath);
        } else if (std::strcmp(key, "image-data") == 0 || std::strcmp(key, "image_data") == 0 ||
                   std::strcmp(key, "icon_data") == 0) {
            // image-data wins over its older spellings.
            ImageHint h;
            got = readImageHint(m, &h);
            if (got > 0 && (!hasImage || std::strcmp(key, "image-data") == 0)) {
                image = h;
                hasImage = true;
            }
        } else if (std::strcmp(key, "urgency") == 0) {
            const char* contents = nullptr;
            if (sd_bus_message_peek_type(m, nullptr, &contents) < 0) return invalid(error, "malformed hint");
            if (contents && std::strcmp(contents, "y") == 0) {
                uint8_t u = 1;
                got = sd_bus_message_read(m, "v", "y", &u);
                if (got >= 0 && u > 2) return invalid(error, "urgency is 0, 1 or 2");
                n.urgency = u;
            } else {
                got = sd_bus_message_skip(m, "v");
            }
        } else {
            got = sd_bus_message_skip(m, "v");
        }
        if (got < 0 || sd_bus_message_exit_container(m) < 0) return invalid(error, "malformed hint");
    }
    if (r < 0 || sd_bus_message_exit_container(m) < 0) return invalid(error, "hints must be a{sv}");
    if (sd_bus_message_read(m, "i", &n.expireTimeout) < 0) return invalid(error, "expire_timeout must be an int32");
    if (n.expireTimeout < -1) return invalid(error, "expire_timeout is -1, 0 or a number of milliseconds");

    if (hasImage) {
        n.image = notificationserver::imageFromHint(image.width, image.height, image.rowstride, image.hasAlpha != 0, image.bits,
                                                    image.channels, static_cast<const uint8_t*>(image.data), image.size,
                                                    DesktopApps::kIconPixels);
        if (!n.image) return invalid(error, "image-data is not a picture within the limits");
    } else if (!imagePath.empty()) {
        n.image = DesktopApps::iconFromSource(imagePath);
    }
    n.desktopEntry = withoutDesktopSuffix(notificationmarkup::bounded(n.desktopEntry, 256));
    // A replaces_id of another application's notification (or of none that came over the
    // bus) is a new notification.
    std::string application = n.application();
    if (n.replacesID) {
        const std::string* owner = self->ownerOf(n.replacesID);
        if (!owner || *owner != application) n.replacesID = 0;
    }

    uint32_t id = self->delegate_.idFor && self->delegate_.notify ? self->delegate_.idFor(n) : 0;
    if (id == 0) return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "the notification could not be shown");
    // The program has its answer before the bulletin is built (icons, banner, speech).
    r = sd_bus_reply_method_return(m, "u", id);
    self->flush();
    if (self->delegate_.notify(n) != id) std::fprintf(stderr, "SpringBoard: notification %u was posted under another id\n", id);
    self->open_.insert(id);
    self->owners_[id] = application;
    self->noteSender(sd_bus_message_get_sender(m), application);
    if (n.hasDefaultAction) self->withDefaultAction_.insert(id);
    else self->withDefaultAction_.erase(id);
    if (n.urgency == 2) self->critical_.insert(id);
    else self->critical_.erase(id);
    return r;
}

// The last argument is variadic, so types must match what is passed: "us" with a key, "uu" with a
// null key and a reason. Without a connection the signal is dropped.
void NotificationServer::emit(const char* member, const char* types, uint32_t id, uint32_t reason, const char* key) {
    if (!bus_) return;
    int r = key ? sd_bus_emit_signal(bus_, kObjectPath, kBusName, member, types, id, key)
                : sd_bus_emit_signal(bus_, kObjectPath, kBusName, member, types, id, reason);
    if (r < 0) std::fprintf(stderr, "SpringBoard: cannot emit %s: %s\n", member, std::strerror(-r));
    // Signals are often raised outside bus dispatch, where no pass of processIncoming() follows to
    // send them.
    flush();
}

void NotificationServer::notificationClosed(uint32_t id, CloseReason reason) {
    critical_.erase(id);
    // Removing the id is also the test: unknown or already closed ids stop here, so repeated
    // reports give one signal.
    if (open_.erase(id) == 0) return;
    emit("NotificationClosed", "uu", id, reason, nullptr);
}

void NotificationServer::defaultActionInvoked(uint32_t id) {
    if (!withDefaultAction_.count(id)) return;
    // The 0 fills the reason parameter, which emit() does not use when a key is given.
    emit("ActionInvoked", "us", id, 0, "default");
}

void NotificationServer::forget(uint32_t id) {
    owners_.erase(id);
    withDefaultAction_.erase(id);
}

const std::string* NotificationServer::ownerOf(uint32_t id) const {
    auto it = owners_.find(id);
    return it == owners_.end() ? nullptr : &it->second;
}

void NotificationServer::noteSender(const char* sender, const std::string& application) {
    if (!sender) return;
    auto it = std::find_if(senders_.begin(), senders_.end(), [&](const auto& s) { return s.first == sender; });
    std::pair<std::string, std::set<std::string>> entry{sender, {}};
    if (it != senders_.end()) {
        entry = std::move(*it);
        senders_.erase(it);
    }
    // One sender's applications are bounded as the senders are.
    if (entry.second.size() < kMaxSenders) entry.second.insert(application);
    senders_.push_back(std::move(entry));
    if (senders_.size() > kMaxSenders) senders_.pop_front();
}

bool NotificationServer::senderPostedAs(const char* sender, const std::string& application) const {
    if (!sender) return false;
    for (const auto& s : senders_)
        if (s.first == sender) return s.second.count(application) > 0;
    return false;
}
