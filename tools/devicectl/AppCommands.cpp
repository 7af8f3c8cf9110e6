#include "AppCommands.h"

#include "ControlClient.h"
#include "DeviceRoot.h"

#include "platform/springboard/ControlProtocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace devicectl {

namespace {

// Length of the valid UTF-8 sequence at the start of s, 0 when there is none.
size_t utf8Length(std::string_view s) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    size_t n = b(0) < 0x80                    ? 1
               : b(0) >= 0xC2 && b(0) <= 0xDF ? 2
               : b(0) >= 0xE0 && b(0) <= 0xEF ? 3
               : b(0) >= 0xF0 && b(0) <= 0xF4 ? 4
                                              : 0;
    if (n == 0 || n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    if (n == 3 && ((b(0) == 0xE0 && b(1) < 0xA0) || (b(0) == 0xED && b(1) >= 0xA0))) return 0; // overlong, surrogate
    if (n == 4 && ((b(0) == 0xF0 && b(1) < 0x90) || (b(0) == 0xF4 && b(1) >= 0x90))) return 0; // overlong, past U+10FFFF
    return n;
}

// The front process's tree as JSON text, or nullopt after saying why.
std::optional<std::string> uiJSON(const std::string& root) {
    std::optional<sbcontrol::Reply> r = askAcrossRestarts(root, "ui", 30);
    if (!r || !r->ok || r->fields.empty() || !r->fields[0]) {
        printReply(r, root);
        return std::nullopt;
    }
    return *r->fields[0];
}

} // namespace

// Makes text printable on one line while keeping valid UTF-8 readable. Backslashes are doubled, so
// a real newline (\n) differs from a typed backslash and n (\\n). Set quotes when the result will
// stand between double quotes.
std::string escapedText(std::string_view text, bool quotes) {
    std::string out;
    char buf[8];
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t n = utf8Length(text.substr(i));
        if (n == 0) {
            // Only one byte is consumed, so reading can pick up again at the next valid character.
            // A cut-off E2 82 at the end comes out as \xe2\x82.
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
            ++i;
            continue;
        }
        if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // C1 controls (U+0080..U+009F), CSI among them.
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            out += buf;
        } else if (n > 1) {
            out.append(text.substr(i, n));
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '"' && quotes) {
            out += "\\\"";
        } else if (c == '\0') {
            out += "\\0";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    return out;
}

namespace {

// A text of the tree, quoted and escaped for the terminal.
std::string quoted(const nlohmann::json& v) { return "\"" + escapedText(v.get<std::string>(), true) + "\""; }

// Prints a node and then its subviews, two spaces deeper per level. "on" is the one key that may
// be missing; the others are read without a check and must be present with the expected type.
void printNode(const nlohmann::json& n, int depth) {
    const auto& f = n["frame"];
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    char geo[96];
    std::snprintf(geo, sizeof geo, " (%g, %g, %g, %g)", f[0].get<double>(), f[1].get<double>(), f[2].get<double>(),
                  f[3].get<double>());
    line += n["class"].get<std::string>() + geo;
    // The number is cut, not rounded: 0.857 becomes "0.857000" and prints as 0.85.
    if (n["alpha"].get<double>() < 1) line += " alpha " + std::to_string(n["alpha"].get<double>()).substr(0, 4);
    if (n["hidden"].get<bool>()) line += " hidden";
    if (n["tag"].get<long>() != 0) line += " tag " + std::to_string(n["tag"].get<long>());
    if (n["text"].is_string()) line += " " + quoted(n["text"]);
    if (n.contains("on")) line += n["on"].get<bool>() ? " on" : " off";
    if (n["selected"].get<bool>()) line += " selected";
    if (n["highlighted"].get<bool>()) line += " highlighted";
    if (!n["enabled"].get<bool>()) line += " disabled";
    if (n["firstResponder"].get<bool>()) line += " first-responder";
    std::printf("%s\n", line.c_str());
    for (const auto& s : n["subviews"]) printNode(s, depth + 1);
}

int ui(const std::string& root, bool json) {
    if (!isRunning(root)) return notRunning(root);
    std::optional<std::string> text = uiJSON(root);
    if (!text) return 1;
    if (json) {
        std::printf("%s\n", text->c_str());
        return 0;
    }
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        std::fputs("devicectl: SpringBoard sent a malformed tree\n", stderr);
        return 1;
    }
    std::printf("front: %s\n", escapedText(doc["front"].get<std::string>()).c_str());
    if (doc.contains("unanswered") && doc["unanswered"].is_string())
        std::printf("unanswered: %s (SpringBoard's own views follow)\n",
                    escapedText(doc["unanswered"].get<std::string>()).c_str());
    for (const auto& v : doc["views"]) printNode(v, 0);
    const auto& alert = doc["alert"];
    if (alert.is_object()) {
        std::printf("alert: %s %s\n", quoted(alert["title"]).c_str(), quoted(alert["message"]).c_str());
        for (const auto& b : alert["buttons"]) std::printf("  button %s\n", quoted(b["title"]).c_str());
        for (const auto& t : alert["fields"]) std::printf("  field %s\n", quoted(t).c_str());
    }
    std::printf("keyboard: %s\n", doc["keyboard"].get<bool>() ? "shown" : "hidden");
    return 0;
}

// A view of the tree with where it is in it: subview indices from the window down.
struct Found {
    const nlohmann::json* node;
    std::vector<size_t> path;
};

// Views in drawing order (back to front) that show exactly text and can be seen.
void collectShowing(const nlohmann::json& n, const std::string& text, std::vector<size_t>& path, std::vector<Found>& out) {
    if (n["hidden"].get<bool>() || n["alpha"].get<double>() < 0.01) return;
    if (n["text"].is_string() && n["text"].get<std::string>() == text) {
        const auto& f = n["frame"];
        double x = f[0].get<double>(), y = f[1].get<double>(), w = f[2].get<double>(), h = f[3].get<double>();
        if (w > 0 && h > 0 && x + w > 0 && y + h > 0 && x < 320 && y < 568) out.push_back({&n, path});
    }
    const auto& subs = n["subviews"];
    for (size_t i = 0; i < subs.size(); ++i) {
        path.push_back(i);
        collectShowing(subs[i], text, path, out);
        path.pop_back();
    }
}

// Whether one path lies on the other's line (the same view, one of its subviews or one of
// its superviews): a touch reaching it reaches the view or what holds it.
bool sameLine(const std::vector<size_t>& a, const std::vector<size_t>& b) {
    size_t n = std::min(a.size(), b.size());
    return std::equal(a.begin(), a.begin() + static_cast<long>(n), b.begin());
}

int tapText(const std::string& root, const std::string& text, long index) {
    if (!isRunning(root)) return notRunning(root);
    nlohmann::json doc;
    // A tree that is SpringBoard's only because the app did not answer says nothing of the
    // app's views: a busy app is given a few seconds to answer.
    auto unanswered = [&] { return doc.is_object() && doc.contains("unanswered") && doc["unanswered"].is_string(); };
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);;) {
        std::optional<std::string> tree = uiJSON(root);
        if (!tree) return 1;
        doc = nlohmann::json::parse(*tree, nullptr, false);
        if (doc.is_discarded()) {
            std::fputs("devicectl: SpringBoard sent a malformed tree\n", stderr);
            return 1;
        }
        if (!unanswered() || std::chrono::steady_clock::now() >= end) break;
    }
    if (unanswered()) {
        std::fprintf(stderr, "devicectl: %s does not answer\n", escapedText(doc["unanswered"].get<std::string>()).c_str());
        return 1;
    }
    std::string owner = doc["front"].get<std::string>();
    std::vector<Found> found;
    std::vector<size_t> path;
    for (const auto& v : doc["views"]) collectShowing(v, text, path, found);
    std::reverse(found.begin(), found.end());
    if (index < 0 || static_cast<size_t>(index) >= found.size()) {
        if (found.empty()) std::fprintf(stderr, "devicectl: no view shows \"%s\"\n", escapedText(text, true).c_str());
        else std::fprintf(stderr, "devicectl: only %zu views show \"%s\"\n", found.size(), escapedText(text, true).c_str());
        return 1;
    }
    const Found& target = found[static_cast<size_t>(index)];
    const auto& f = (*target.node)["frame"];
    // The visible part's centre: a view that runs off the screen is tapped where it is seen.
    double x0 = std::max(0.0, f[0].get<double>()), y0 = std::max(0.0, f[1].get<double>());
    double x1 = std::min(320.0, f[0].get<double>() + f[2].get<double>());
    double y1 = std::min(568.0, f[1].get<double>() + f[3].get<double>());
    char x[32], y[32];
    std::snprintf(x, sizeof x, "%g", (x0 + x1) / 2);
    std::snprintf(y, sizeof y, "%g", (y0 + y1) / 2);

    // The touch must reach that view (or what holds it, or what it holds), not one over it.
    std::optional<sbcontrol::Reply> hit = ask(root, sbcontrol::formatLine("hit", {std::string(x), std::string(y)}));
    if (!hit || !hit->ok || hit->fields.empty() || !hit->fields[0]) return printReply(hit, root);
    nlohmann::json reach = nlohmann::json::parse(*hit->fields[0], nullptr, false);
    if (reach.is_discarded() || !reach.is_object()) {
        std::fputs("devicectl: SpringBoard sent a malformed answer\n", stderr);
        return 1;
    }
    const auto& view = reach["view"];
    std::string process = reach["process"].is_string() ? reach["process"].get<std::string>() : std::string();
    bool reaches = view.is_object() && process == owner && view["path"].is_array() &&
                   sameLine(view["path"].get<std::vector<size_t>>(), target.path);
    if (!reaches) {
        std::string what = "nothing";
        if (view.is_object()) {
            const auto& vf = view["frame"];
            char geo[128];
            std::snprintf(geo, sizeof geo, " (%g, %g, %g, %g)", vf[0].get<double>(), vf[1].get<double>(), vf[2].get<double>(),
                          vf[3].get<double>());
            what = escapedText(view["class"].get<std::string>()) + geo +
                   (process == owner ? std::string() : " of " + escapedText(process));
        }
        std::fprintf(stderr, "devicectl: the view showing \"%s\" is covered: a touch at (%s, %s) reaches %s\n",
                     escapedText(text, true).c_str(), x, y, what.c_str());
        return 1;
    }
    return printReply(ask(root, sbcontrol::formatLine("tap", {std::string(x), std::string(y), std::string("1")})), root);
}

} // namespace

void appUsage(std::FILE* to) {
    std::fputs("  launch BUNDLE_ID | home            open an installed app (or bring it back); go to the home screen\n"
               "  type TEXT | key return|backspace|escape|home   input to the front app\n"
               "  tap --text TEXT [--index K]        tap the K-th (from 0, front to back) visible view showing TEXT;\n"
               "                                     fails, naming it, when another view covers its centre\n"
               "  press KEY                          a key of the window's keyboard: a character as on its cap (H, L, a),\n"
               "                                     Space, Return, Backspace or Escape\n"
               "  ui [--json]                        the front process's view tree\n",
               to);
}

int sendToFront(const std::string& root, const std::string& cmd, const std::string& argument) {
    if (!isRunning(root)) return notRunning(root);
    return printReply(ask(root, sbcontrol::formatLine(cmd, {argument})), root);
}

int goHome(const std::string& root) {
    if (!isRunning(root)) return notRunning(root);
    return printReply(ask(root, "home"), root);
}

namespace {

// The trees are the apps' own descriptions: one of the wrong shape fails the command, nothing more.
template <class Run>
int guarded(Run run) {
    try {
        return run();
    } catch (const nlohmann::json::exception&) {
        std::fputs("devicectl: the view tree is malformed\n", stderr);
        return 1;
    }
}

} // namespace

int showTree(const std::string& root, bool json) {
    return guarded([&] { return ui(root, json); });
}

int tapShowing(const std::string& root, const std::string& text, long index) {
    return guarded([&] { return tapText(root, text, index); });
}

} // namespace devicectl
