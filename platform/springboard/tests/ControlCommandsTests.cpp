// The control commands' table (which handler a request reaches, and what reaches none)
// and the status line it composes from the parts' figures.
#include "platform/springboard/ControlCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sbcontrol::Command;
using sbcontrol::Field;
using sbcontrol::Request;
using Row = ControlCommands::Row;

Request request(Command c, std::vector<Field> fields = {}, std::vector<double> numbers = {}) {
    Request r;
    r.command = c;
    r.fields = std::move(fields);
    r.numbers = std::move(numbers);
    return r;
}

// A table whose handlers name themselves; Post reads three texts that may be absent,
// Launch one that must be there, Tap three numbers, and Ui may answer later.
class CommandTable : public ::testing::Test {
protected:
    CommandTable()
        : commands_({
              {Command::Ping, 0, false, 0, [](const Request&) { return std::string("ok ping"); }, {}},
              {Command::Post, 3, true, 0, [](const Request& r) { return "ok post " + r.fields[1].value_or("-"); }, {}},
              {Command::Launch, 1, false, 0, [](const Request& r) { return "ok launch " + *r.fields[0]; }, {}},
              {Command::Tap, 0, false, 3, [](const Request& r) { return "ok tap " + std::to_string(int(r.numbers[2])); }, {}},
              {Command::Ui, 0, false, 0, [](const Request&) { return std::string("ok own tree"); },
               [this](const Request&, const ControlServer::Responder& respond) {
                   if (!appInFront_) return false;
                   respond("ok app tree");
                   return true;
               }},
          }) {}

    bool appInFront_ = false;
    ControlCommands commands_;
};

TEST_F(CommandTable, EachRequestReachesItsCommandsHandlerWithItsArguments) {
    struct Case {
        Request request;
        std::string reply;
    };
    const Case cases[] = {
        {request(Command::Ping), "ok ping"},
        {request(Command::Post, {Field{"com.example.mail"}, Field{"Anna"}, Field{}}), "ok post Anna"},
        {request(Command::Post, {Field{}, Field{}, Field{}}), "ok post -"},
        {request(Command::Launch, {Field{"com.example.notes"}}), "ok launch com.example.notes"},
        {request(Command::Tap, {}, {160, 40, 2}), "ok tap 2"},
        {request(Command::Ui), "ok own tree"},
    };
    for (const Case& c : cases) EXPECT_EQ(commands_.handle(c.request), c.reply) << c.reply;
}

TEST_F(CommandTable, ACommandWithoutRowOrARequestShortOfItsArgumentsReachesNoHandler) {
    EXPECT_EQ(commands_.handle(request(Command::Status)), "error unknown%20command");
    EXPECT_EQ(ControlCommands().handle(request(Command::Ping)), "error unknown%20command");
    const Request shortOnes[] = {
        request(Command::Post, {Field{"com.example.mail"}, Field{"Anna"}}),
        request(Command::Launch),
        request(Command::Launch, {Field{}}), // a field its handler reads as present
        request(Command::Tap, {}, {160, 40}),
    };
    for (const Request& r : shortOnes) {
        EXPECT_EQ(commands_.handle(r), "error missing%20arguments");
        EXPECT_FALSE(commands_.handleLater(r, [](const std::string&) { FAIL() << "answered"; }));
    }
}

TEST_F(CommandTable, OnlyARowsLaterHandlerTakesARequestAndItMayLeaveItToTheHandler) {
    std::vector<std::string> replies;
    auto respond = [&](const std::string& line) { replies.push_back(line); };
    EXPECT_FALSE(commands_.handleLater(request(Command::Ui), respond));
    EXPECT_FALSE(commands_.handleLater(request(Command::Ping), respond));
    EXPECT_FALSE(commands_.handleLater(request(Command::Status), respond));
    appInFront_ = true;
    EXPECT_TRUE(commands_.handleLater(request(Command::Ui), respond));
    EXPECT_EQ(replies, std::vector<std::string>{"ok app tree"});
}

TEST_F(CommandTable, ALaterRowOfACommandReplacesTheEarlierOne) {
    ControlCommands twice({
        {Command::Ping, 0, false, 0, [](const Request&) { return std::string("ok first"); }, {}},
        {Command::Ping, 0, false, 0, [](const Request&) { return std::string("ok second"); }, {}},
    });
    EXPECT_EQ(twice.handle(request(Command::Ping)), "ok second");
}

// The figures of a SpringBoard that has measured nothing yet.
StatusFigures unmeasured() {
    StatusFigures f;
    f.pid = 42;
    f.locked = true;
    f.pendingBanners = 2;
    f.bulletins = 7;
    f.idle = true;
    f.rssKB = 1234;
    return f;
}

TEST(StatusLine, FieldsComeInTheirOrderAndFiguresNotMeasuredAreLeftOut) {
    EXPECT_EQ(ControlCommands::statusLine(unmeasured()),
              "ok pid=42 locked=1 nc=0 banner=0 pendingBanners=2 bulletins=7 idle=1 rssKB=1234 frames=0 extensions=none "
              "partialFrames=0 front=SpringBoard apps=0");

    StatusFigures f = unmeasured();
    f.locked = false;
    f.nc = true;
    f.banner = true;
    f.extensions = {"/Library/MobileSubstrate/DynamicLibraries/A.dylib", "B.dylib"};
    f.screen.frames = 3;
    f.screen.recentRender = 0.0041234;
    f.screen.lastRender = 0.002;
    f.screen.bannerLatency = 0.01234;
    f.screen.partialFrames = 2;
    f.screen.damageChecked = 1;
    f.notificationServer = "serving";
    f.apps.front = "com.example.notes";
    f.apps.apps = 1;
    f.apps.latencies = {0.004, 0.001, 0.002, 0.003};
    f.apps.launchLatency = 0.25;
    EXPECT_EQ(ControlCommands::statusLine(f),
              "ok pid=42 locked=0 nc=1 banner=1 pendingBanners=2 bulletins=7 idle=1 rssKB=1234 frames=3 "
              "extensions=A.dylib,B.dylib renderMs=4.123 lastFrameMs=2.000 partialFrames=2 damageChecked=1 "
              "damageMismatches=0 bannerLatencyMs=12.34 notificationServer=serving front=com.example.notes apps=1 "
              "appLatencyMedianMs=3.00 appLatencyP99Ms=4.00 appLaunchMs=250.00");
}

} // namespace
