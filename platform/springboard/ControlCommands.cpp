#include "ControlCommands.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string kv(const char* key, const std::string& value) { return std::string(key) + "=" + value; }

std::string fixed(const char* format, double value) {
    char b[32];
    std::snprintf(b, sizeof b, format, value);
    return b;
}

// The front app's part of status, after the rest.
std::string appPart(const AppFigures& f) {
    std::vector<double> l = f.latencies;
    std::sort(l.begin(), l.end());
    auto ms = [](double seconds) { return fixed("%.2f", seconds * 1000); };
    std::string out = " " + sbcontrol::encodeField(kv("front", f.front.empty() ? "SpringBoard" : f.front)) + " " +
                      sbcontrol::encodeField(kv("apps", std::to_string(f.apps)));
    // Figures not measured yet are left out, as everywhere in status.
    if (!l.empty()) {
        auto at = [&](double q) { return l[std::min(l.size() - 1, static_cast<size_t>(q * l.size()))]; };
        out += " " + sbcontrol::encodeField(kv("appLatencyMedianMs", ms(at(0.5))));
        out += " " + sbcontrol::encodeField(kv("appLatencyP99Ms", ms(at(0.99))));
    }
    if (f.launchLatency >= 0) out += " " + sbcontrol::encodeField(kv("appLaunchMs", ms(f.launchLatency)));
    return out;
}

} // namespace

ControlCommands::ControlCommands(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        auto index = static_cast<size_t>(row.command);
        if (index < rows_.size()) rows_[index] = row;
    }
}

const ControlCommands::Row* ControlCommands::rowFor(const sbcontrol::Request& r) const {
    auto index = static_cast<size_t>(r.command);
    if (index >= rows_.size() || !rows_[index].now) return nullptr;
    const Row& row = rows_[index];
    if (r.fields.size() < row.fields || r.numbers.size() < row.numbers) return nullptr;
    // Handlers read their fields as present unless the row says otherwise.
    for (size_t i = 0; i < row.fields && !row.absentFields; ++i)
        if (!r.fields[i]) return nullptr;
    return &row;
}

std::string ControlCommands::handle(const sbcontrol::Request& r) const {
    auto index = static_cast<size_t>(r.command);
    if (index >= rows_.size() || !rows_[index].now) return sbcontrol::formatLine("error", {std::string("unknown command")});
    const Row* row = rowFor(r);
    if (!row) return sbcontrol::formatLine("error", {std::string("missing arguments")});
    return row->now(r);
}

bool ControlCommands::handleLater(const sbcontrol::Request& r, const ControlServer::Responder& respond) const {
    const Row* row = rowFor(r);
    return row && row->later && row->later(r, respond);
}

std::string ControlCommands::statusLine(const StatusFigures& f) {
    std::string libs;
    for (const std::string& p : f.extensions) {
        if (!libs.empty()) libs += ",";
        libs += p.substr(p.rfind('/') + 1);
    }
    const ScreenFigures& s = f.screen;
    std::vector<sbcontrol::Field> fields = {
        kv("pid", std::to_string(f.pid)),
        kv("locked", f.locked ? "1" : "0"),
        kv("nc", f.nc ? "1" : "0"),
        kv("banner", f.banner ? "1" : "0"),
        kv("pendingBanners", std::to_string(f.pendingBanners)),
        kv("bulletins", std::to_string(f.bulletins)),
        kv("idle", f.idle ? "1" : "0"),
        kv("rssKB", std::to_string(f.rssKB)),
        kv("frames", std::to_string(s.frames)),
        kv("extensions", libs.empty() ? "none" : libs),
    };
    // Figures not measured yet are left out rather than shown as zero.
    if (s.frames > 0) fields.push_back(kv("renderMs", fixed("%.3f", s.recentRender * 1000)));
    if (s.frames > 0) fields.push_back(kv("lastFrameMs", fixed("%.3f", s.lastRender * 1000)));
    fields.push_back(kv("partialFrames", std::to_string(s.partialFrames)));
    if (s.damageChecked > 0) {
        fields.push_back(kv("damageChecked", std::to_string(s.damageChecked)));
        fields.push_back(kv("damageMismatches", std::to_string(s.damageMismatches)));
    }
    if (s.bannerLatency >= 0) fields.push_back(kv("bannerLatencyMs", fixed("%.2f", s.bannerLatency * 1000)));
    if (!f.notificationServer.empty()) fields.push_back(kv("notificationServer", f.notificationServer));
    return sbcontrol::formatLine("ok", fields) + appPart(f.apps);
}
