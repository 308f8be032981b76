// CI menus end to end: the middleware as the program starts it, the application proxy and the
// session-layer stand-in; a session to the host's MMI resource opened by the test as a module
// would, its APDUs sent through the stand-in, and callbacks registered as the user interface does
// (deep copies on "MmiDisplay", -1 to answer later).

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "ci_mmi.h"
#include "ci_proxy.h"
#include "ci_rm.h"
#include "ci_sas.h"
#include "ci_session_standin.h"
#include "e2e_fixture.h"
#include "ks_task.h"
#include "mw_event.h"
#include "sas_upgrade.h"
#include "stick_info.h"
#include "stick_test_support.h"
#include "vstick_control.h"
#include "zeb_test.h"

namespace e2e {
namespace {

using zeb::test::eventually;

constexpr u8 kTestConnection = 2;
constexpr int kWaitMs = 10000;
constexpr u32 kTextLast = 0x9F8803;
constexpr u32 kSasConnectRqst = 0x9F9A00;
constexpr u32 kSasConnectCnf = 0x9F9A01;
constexpr u32 kSasAsyncMsg = 0x9F9A07;
const Bytes kStickApp{'Q', 'U', 'R', 'T', 'V', 'E', 'X', 'A'};
const Bytes kTestApp{'T', 'E', 'S', 'T', 'A', 'P', 'P', '2'};
// Not the virtual stick's own answer on the command channel.
const std::string kStickInfoText = "SASINFO0001#2.0.0#0B00#87654321";

// Event 13s carrying the text above, their fields. The command channel raises its own for each GCIN
// answer, and the upgrade task asks for one after each arrival, whenever that comes.
std::vector<dongle_info> sasStickInfos(size_t from) {
    std::vector<dongle_info> found;
    for (const auto &entry : zeb::test::UiEventLog::instance().entries(from)) {
        if (entry.event != EVENT_STICK_INFO || entry.payload.size() != sizeof(dongle_info)) continue;
        dongle_info fields;
        std::memcpy(&fields, entry.payload.data(), sizeof fields);
        if (std::strcmp(fields.field[0], "SASINFO0001") == 0) found.push_back(fields);
    }
    return found;
}

Bytes apdu(u32 tag, const Bytes &body = {}) {
    Bytes out;
    for (int shift = 16; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(tag >> shift));
    if (body.size() < 0x80) {
        out.push_back(static_cast<u8>(body.size()));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<u8>(body.size() >> 8));
        out.push_back(static_cast<u8>(body.size()));
    }
    for (u8 b : body) out.push_back(b);
    return out;
}

Bytes text(const std::string &t) { return apdu(kTextLast, Bytes(t.begin(), t.end())); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A menu_last or list_last body: choice_nb and its texts.
Bytes menuApdu(u32 tag, const std::vector<Bytes> &texts) {
    Bytes body{static_cast<u8>(texts.size() > 3 ? texts.size() - 3 : 0)};
    for (const Bytes &t : texts) body.insert(body.end(), t.begin(), t.end());
    return apdu(tag, body);
}

struct ShownMenu {
    bool onDisplayTask;
    std::string title, subtitle, bottom;
    std::vector<std::string> items;
    std::vector<int> lengths;
};

struct ShownEnquiry {
    u8 blind;
    u8 answerLength;
    std::string text;
    int length;
};

// The user interface's side: deep copies of what is shown, a result chosen by the test.
struct Display {
    std::mutex lock;
    std::vector<ShownMenu> menus;
    std::vector<ShownEnquiry> enquiries;
    int closes = 0;
    std::string heard;  // what the user interface heard, in order: 'm' menu, 'e' enquiry, 'c' close
    int result = -1;
};
Display &display() {
    static Display *d = new Display();
    return *d;
}

std::string textOf(const menu_text_t &t) { return t.text ? std::string(t.text, static_cast<size_t>(t.length)) : ""; }

int onMenu(menu_t *menu, void *) {
    ShownMenu shown{KS_GetTaskAid(KS_GetCurTaskId()) == MMI_DISPLAY_AID, textOf(menu->title), textOf(menu->subtitle),
                    textOf(menu->bottom), {}, {}};
    for (int i = 0; i < menu->itemCount; ++i) {
        shown.items.push_back(textOf(menu->items[i]));
        shown.lengths.push_back(menu->items[i].length);
    }
    std::lock_guard<std::mutex> lock(display().lock);
    display().menus.push_back(shown);
    display().heard += 'm';
    return display().result;
}

int onEnquiry(mmiEnq_t *enquiry, u8 *, void *) {
    std::lock_guard<std::mutex> lock(display().lock);
    display().enquiries.push_back(ShownEnquiry{enquiry->blindAnswer, enquiry->answerLength,
                                               enquiry->text ? std::string(enquiry->text, static_cast<size_t>(enquiry->textLength)) : "",
                                               enquiry->textLength});
    display().heard += 'e';
    return 0;
}

int onClose(void *) {
    std::lock_guard<std::mutex> lock(display().lock);
    ++display().closes;
    display().heard += 'c';
    return 0;
}

// A menu callback that keeps the display task in it until the test opens the gate, then shows
// the menu as onMenu does.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
};
Gate &gate() {
    static Gate *g = new Gate();
    return *g;
}

int onMenuAtGate(menu_t *menu, void *user) {
    {
        std::unique_lock<std::mutex> lock(gate().lock);
        ++gate().entered;
        gate().changed.notify_all();
        gate().changed.wait(lock, [] { return gate().open; });
    }
    return onMenu(menu, user);
}

size_t menusShown() {
    std::lock_guard<std::mutex> lock(display().lock);
    return display().menus.size();
}

ShownMenu lastMenu() {
    std::lock_guard<std::mutex> lock(display().lock);
    return display().menus.back();
}

// What a private application registered by the test was given.
struct AppCalls {
    std::mutex lock;
    std::vector<std::pair<u8, Bytes>> calls;  // data type, data
};
AppCalls &appCalls() {
    static AppCalls *calls = new AppCalls();
    return *calls;
}
int onTestApp(u16, u16, u8 dataType, const u8 *data, u32 length) {
    std::lock_guard<std::mutex> lock(appCalls().lock);
    appCalls().calls.emplace_back(dataType, Bytes(data, data + length));
    return 0;
}
size_t appCallCount() {
    std::lock_guard<std::mutex> lock(appCalls().lock);
    return appCalls().calls.size();
}

Bytes privateMessage(u16 tag, const Bytes &data) {
    return cat({Bytes{static_cast<u8>(tag >> 8), static_cast<u8>(tag), static_cast<u8>(data.size() >> 8),
                      static_cast<u8>(data.size())},
                data});
}

// SAS_async_msg carrying the private messages.
Bytes asyncMsg(u8 messageNb, const Bytes &messages) {
    return apdu(kSasAsyncMsg, cat({Bytes{messageNb, static_cast<u8>(messages.size() >> 8), static_cast<u8>(messages.size())},
                                   messages}));
}

Bytes connectCnf(const Bytes &id, u8 status) { return apdu(kSasConnectCnf, cat({id, Bytes{status}})); }

std::vector<Bytes> apdusOfTag(const std::vector<zeb::test::CiApduRecord> &records, u32 tag) {
    std::vector<Bytes> out;
    for (const auto &r : records) {
        if (tagOf(r.apdu) == tag) out.push_back(r.apdu);
    }
    return out;
}

class CiMenuSasE2E : public MiddlewareTest {
protected:
    void startMenus(bool withCallbacks = true) {
        if (withCallbacks) {
            register_ci_mmi_menu_display(onMenu, nullptr);
            register_ci_mmi_enq_display(onEnquiry, nullptr);
            register_ci_mmi_close_display(onClose, nullptr);
        }
        start(E2E_DEMO_FOLDER);
        ci_ = &zeb::test::startCiStack();
        mmi_ = ci_->openSession(kTestConnection, CI_RESS_MMI);
        const auto answer = ci_->answer(mmi_);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, CI_SS_OK);
        ci_->settle();
    }

    // Sends the APDUs on the MMI session and returns what came back on it after them.
    std::vector<Bytes> exchange(const Bytes &apdus) {
        const size_t before = ci_->received(mmi_, 0, std::chrono::milliseconds(0)).size();
        ci_->sendApdu(mmi_, apdus);
        ci_->settle();
        // The display task answers after the proxy handed the APDUs on.
        ::usleep(100 * 1000);
        ci_->settle();
        std::vector<Bytes> out;
        const auto all = ci_->received(mmi_, 0, std::chrono::milliseconds(0));
        for (size_t i = before; i < all.size(); ++i) out.push_back(all[i].apdu);
        return out;
    }

    // The module knows these applications and opens its SAS session; the stack starts after the
    // middleware, as the stick is ready.
    void startWithModuleApplications(const std::string &known, bool withTestApp = false) {
        demoFolderWithCi(folder_, E2E_DEMO_FOLDER, "sas_applications = " + known + "\n");
        startMiddleware(folder_.path(), withTestApp);
        ci_ = &zeb::test::startCiStack();
        ASSERT_TRUE(eventually([&] { return ci_->moduleSession(CI_RESS_SAS) != 0; }, kWaitMs));
        settle();
    }

    // The stick's CA module with an MMI script of stick.ini, its sessions to the host standing.
    void startWithMmiScript(const std::string &pages) {
        demoFolderWithCi(folder_, E2E_DEMO_FOLDER, pages);
        start(folder_.path());
        ci_ = &zeb::test::startCiStack();
        ASSERT_TRUE(eventually([&] { return ci_->moduleSession(CI_RESS_AI) != 0; }, kWaitMs));
        ci_->settle();
    }

    // The test's own session to the resource (the module opens none).
    void startWithTestSession(bool withTestApp = false) {
        startMiddleware(E2E_DEMO_FOLDER, withTestApp);
        ci_ = &zeb::test::startCiStack();
        sas_ = ci_->openSession(kTestConnection, CI_RESS_SAS);
        const auto answer = ci_->answer(sas_);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, CI_SS_OK);
        settle();
    }

    // Starts the middleware, which registers the stick application, and waits for the stick's
    // information from the command channel. The test's application is registered behind it.
    void startMiddleware(const std::string &folder, bool withTestApp) {
        const size_t started = log_.mark();
        start(folder);
        ASSERT_GE(log_.waitForEvent(started, EVENT_STICK_INFO, kStickWaitMs), 0);
        settleEvents();
        if (withTestApp) {
            ASSERT_EQ(SAS_AddSasApplication(onTestApp, kTestApp.data()), 0);
        }
        from_ = log_.mark();
    }

    // Lets what was sent pass the proxy, task "sas" and the tasks it posts to.
    void settle() {
        ci_->settle();
        ::usleep(100 * 1000);
        ci_->settle();
        settleEvents();
    }

    void sendOnTestSession(const Bytes &apdus) {
        ci_->sendApdu(sas_, apdus);
        settle();
    }

    std::vector<Bytes> sentOnTestSession(u32 tag) {
        return apdusOfTag(ci_->received(sas_, 0, std::chrono::milliseconds(0)), tag);
    }

    static std::vector<Bytes> moduleGot(u32 tag) {
        std::vector<Bytes> out;
        for (const ModuleApdu &a : moduleReceivedTag(CI_RESS_SAS, tag)) out.push_back(a.apdu);
        return out;
    }

    zeb::test::CiSessionStandIn *ci_ = nullptr;
    u16 mmi_ = 0;
    zeb::test::TempDir folder_;
    size_t from_ = 0;
    u16 sas_ = 0;
};

TEST_F(CiMenuSasE2E, EnterMenuGoesToTheStickOverTheCommandChannel) {
    start(E2E_DEMO_FOLDER);
    const size_t before = vstick_enter_menu_count();
    zeb::test::BulkWriteSpy::clear();
    EXPECT_EQ(enterDongleMainMenu(), 0);
    EXPECT_TRUE(eventually([&] { return vstick_enter_menu_count() == before + 1; }, kWaitMs));
    const Bytes frames = zeb::test::commandBytes(zeb::test::BulkWriteSpy::writes());
    const Bytes expected{0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x04, 0x9F, 0x80, 0x22, 0x00};
    EXPECT_NE(std::search(frames.begin(), frames.end(), expected.begin(), expected.end()), frames.end());
}

TEST_F(CiMenuSasE2E, AMenuAnEnquiryAndTheAnswers) {
    startMenus();
    // display_control, then a menu in the same message: both, in that order.
    const Bytes control = apdu(0x9F8801, Bytes{0x01, 0x01});
    const Bytes menu = menuApdu(0x9F8809, {text("Main"), text("Sub"), text("Bottom"), text("Menu CI+ Setup"),
                                           text("Status")});
    std::vector<Bytes> back = exchange(cat({control, menu}));
    ASSERT_EQ(back.size(), 1u) << "the display reply only: the callback answers later";
    EXPECT_EQ(back[0], (Bytes{0x9F, 0x88, 0x02, 0x02, 0x01, 0x01}));
    ASSERT_EQ(menusShown(), 1u);
    ShownMenu shown = lastMenu();
    EXPECT_TRUE(shown.onDisplayTask);
    EXPECT_EQ(shown.title, "Main");
    EXPECT_EQ(shown.subtitle, "Sub");
    EXPECT_EQ(shown.bottom, "Bottom");
    EXPECT_EQ(shown.items, (std::vector<std::string>{"Menu CP Setup", "Status"}));
    EXPECT_EQ(shown.lengths[0], 13);

    const size_t answered = ci_->received(mmi_, 0, std::chrono::milliseconds(0)).size();
    EXPECT_EQ(mmi_enter_choice(2), 0);
    EXPECT_EQ(ci_->received(mmi_, answered + 1).back().apdu, (Bytes{0x9F, 0x88, 0x0B, 0x01, 0x02}));

    // An enquiry: blind, four digits.
    exchange(apdu(0x9F8807, cat({Bytes{0x01, 0x04}, Bytes{'P', 'I', 'N', '?'}})));
    {
        std::lock_guard<std::mutex> lock(display().lock);
        ASSERT_EQ(display().enquiries.size(), 1u);
        EXPECT_EQ(display().enquiries[0].blind, 1);
        EXPECT_EQ(display().enquiries[0].answerLength, 4);
        EXPECT_EQ(display().enquiries[0].text, "PIN?");
    }
    const size_t before = ci_->received(mmi_, 0, std::chrono::milliseconds(0)).size();
    EXPECT_EQ(mmi_enter_input(1, "1234", 4), 0);
    EXPECT_EQ(ci_->received(mmi_, before + 1).back().apdu, (Bytes{0x9F, 0x88, 0x08, 0x05, 0x01, 0x31, 0x32, 0x33, 0x34}));

    // The module closes: the close callback, then no session for the answers.
    ci_->closeSession(mmi_);
    ci_->settle();
    EXPECT_TRUE(eventually([] { std::lock_guard<std::mutex> lock(display().lock); return display().closes == 1; }, kWaitMs));
    EXPECT_EQ(mmi_enter_choice(1), -1);
    EXPECT_EQ(mmi_enter_input(1, "1", 1), -4);
    EXPECT_EQ(mmi_enter_input(2, "1", 1), -1);
}

TEST_F(CiMenuSasE2E, CallbackResultsAndTheDisplaySwitch) {
    startMenus();
    const Bytes menu = menuApdu(0x9F8809, {text("T"), text("S"), text("B"), text("one")});
    struct Case {
        int result;
        bool displayOn;
        std::vector<Bytes> sent;
    };
    const Case cases[] = {
        {-1, true, {}},
        {3, true, {{0x9F, 0x88, 0x0B, 0x01, 0x03}}},
        {0x1FF, true, {{0x9F, 0x88, 0x0B, 0x01, 0xFF}}},
        {3, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        {
            std::lock_guard<std::mutex> lock(display().lock);
            display().result = c.result;
        }
        MMI_SetDisplay(c.displayOn ? 1 : 0);
        const size_t shown = menusShown();
        EXPECT_EQ(exchange(menu), c.sent);
        EXPECT_EQ(menusShown(), shown + (c.displayOn ? 1 : 0));
    }
    // Pulling the stick out switches the display on again.
    const size_t from = log_.mark();
    vstick_unplug();
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_REMOVE, kWaitMs), 0);
    settleEvents();
    const size_t shown = menusShown();
    EXPECT_EQ(exchange(menu), (std::vector<Bytes>{{0x9F, 0x88, 0x0B, 0x01, 0x03}}));
    EXPECT_EQ(menusShown(), shown + 1);
}

TEST_F(CiMenuSasE2E, WithoutACallbackChoiceZeroGoesAtOnce) {
    startMenus(false);
    EXPECT_EQ(exchange(menuApdu(0x9F8809, {text("T"), text("S"), text("B"), text("one")})),
              (std::vector<Bytes>{{0x9F, 0x88, 0x0B, 0x01, 0x00}}));
}

TEST_F(CiMenuSasE2E, MenuBodiesAtTheHandler) {
    startMenus();
    const std::string ciPlus14 = "Menu CI+ Setup";
    const std::string long200(200, 'x');
    std::vector<Bytes> many{text("T"), text("S"), text("B")};
    for (int i = 0; i < 300; ++i) many.push_back(text(std::to_string(i)));
    struct Case {
        const char *what;
        Bytes apdus;
        bool shown;
        std::vector<std::string> items;
        std::vector<int> lengths;
    };
    const std::vector<Case> cases{
        {"a choice byte and an empty title", Bytes{0x9F, 0x88, 0x09, 0x05, 0x00, 0x9F, 0x88, 0x03, 0x00}, false, {}, {}},
        {"empty title, subtitle and bottom", menuApdu(0x9F8809, {text(""), text(""), text("")}), true, {}, {}},
        {"a title beginning with 0x11", menuApdu(0x9F8809, {text("\x11T"), text("S"), text("B"), text("i")}), false, {}, {}},
        {"CI+ once", menuApdu(0x9F8809, {text("T"), text("S"), text("B"), text(ciPlus14)}), true, {"Menu CP Setup"}, {13}},
        {"CI+ twice", menuApdu(0x9F8809, {text("T"), text("S"), text("B"), text("CI+CI+")}), true, {"CPCP"}, {4}},
        {"a 200-byte item", menuApdu(0x9F880C, {text("T"), text("S"), text("B"), text(long200)}), true,
         {std::string(150, 'x')}, {150}},
        {"an item that is no text", menuApdu(0x9F8809, {text("T"), text("S"), text("B"), apdu(0x9F8801, {0x01})}), true,
         {""}, {0}},
        {"an item running past the body",
         cat({apdu(0x9F8809, cat({Bytes{0x01}, text("T"), text("S"), text("B"), Bytes{0x9F, 0x88, 0x03, 0x05, 'a'}}))}),
         false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t shown = menusShown();
        exchange(c.apdus);
        ASSERT_EQ(menusShown(), shown + (c.shown ? 1 : 0));
        if (!c.shown) continue;
        EXPECT_EQ(lastMenu().items, c.items);
        EXPECT_EQ(lastMenu().lengths, c.lengths);
    }
    exchange(menuApdu(0x9F8809, many));
    EXPECT_EQ(lastMenu().items.size(), 255u) << "items beyond 255 are ignored";
    EXPECT_EQ(lastMenu().items.back(), "254");
}

TEST_F(CiMenuSasE2E, EnquiriesAnswersAndASecondSession) {
    startMenus();
    // A 300-byte prompt keeps its length; an enquiry under 2 bytes has no text.
    exchange(apdu(0x9F8807, cat({Bytes{0x00, 0x02}, Bytes(300, 'p')})));
    exchange(apdu(0x9F8807, Bytes{0x01}));
    // display_control with set_mmi_mode and no mode byte is answered by nothing.
    EXPECT_TRUE(exchange(apdu(0x9F8801, Bytes{0x01})).empty());
    {
        std::lock_guard<std::mutex> lock(display().lock);
        ASSERT_EQ(display().enquiries.size(), 2u);
        EXPECT_EQ(display().enquiries[0].length, 300);
        EXPECT_EQ(display().enquiries[1].length, 0);
    }

    const std::string long200(200, 'a');
    const size_t before = ci_->received(mmi_, 0, std::chrono::milliseconds(0)).size();
    EXPECT_EQ(mmi_enter_input(1, long200.data(), 200), 0);
    const Bytes sent = ci_->received(mmi_, before + 1).back().apdu;
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 6), (Bytes{0x9F, 0x88, 0x08, 0x7F, 0x01, 'a'}));
    EXPECT_EQ(sent.size(), 4u + 1 + 126);
    EXPECT_EQ(mmi_enter_input(2, "x", 1), -1);

    const auto second = ci_->answer(ci_->openSession(kTestConnection, CI_RESS_MMI));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, CI_SS_BUSY);
    EXPECT_EQ(mmi_enter_choice(1), 0);
    EXPECT_EQ(ci_->received(mmi_, before + 2).back().apdu, (Bytes{0x9F, 0x88, 0x0B, 0x01, 0x01}))
        << "the first session kept";

    // The host closes: the module's session ends, the display is cleared.
    EXPECT_EQ(cimmi_close_session(), 0);
    ci_->settle();
    const std::vector<u16> closes = ci_->closes();
    EXPECT_NE(std::find(closes.begin(), closes.end(), mmi_), closes.end());
    EXPECT_EQ(mmi_enter_choice(1), -1);
}

// A module floods the MMI resource with what the display task answers by itself: the display
// reply, and choice 0 to a menu while no callback is registered. The proxy waits for room in the
// display task's queue while the display task's answers wait for room in the proxy's; every
// answer comes, and the proxy serves on.
TEST_F(CiMenuSasE2E, AFloodAnsweredByTheDisplayTaskIsServedWhole) {
    startMenus(false);
    constexpr size_t kFlood = 2000;
    struct Case {
        const char *what;
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {"display_control", apdu(0x9F8801, Bytes{0x01, 0x01}), Bytes{0x9F, 0x88, 0x02, 0x02, 0x01, 0x01}},
        {"a menu without a callback", menuApdu(0x9F8809, {text("T"), text("S"), text("B"), text("one")}),
         Bytes{0x9F, 0x88, 0x0B, 0x01, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = ci_->received(mmi_, 0, std::chrono::milliseconds(0)).size();
        std::thread module([ci = ci_, ssnb = mmi_, request = c.request] {
            for (size_t i = 0; i < kFlood; ++i) ci->sendApdu(ssnb, request);
        });
        const auto got = ci_->received(mmi_, before + kFlood, std::chrono::seconds(100));
        if (got.size() < before + kFlood) {
            // The module stays stuck on the proxy's full queue.
            module.detach();
            FAIL() << "answers: " << got.size() - before << " of " << kFlood;
        }
        module.join();
        EXPECT_EQ(std::count_if(got.begin() + static_cast<long>(before), got.end(),
                                [&](const zeb::test::CiApduRecord &r) { return r.apdu == c.answer; }),
                  static_cast<long>(kFlood));
    }
}

// A module floods the MMI session with display_control, then sends a menu, which the user answers
// as soon as it is shown: the module hears the display replies first, then the answer.
TEST_F(CiMenuSasE2E, AnAnswerToAMenuShownUnderAFloodComesBehindTheRepliesBeforeIt) {
    startMenus();
    constexpr size_t kFlood = 2000;
    const Bytes control = apdu(0x9F8801, Bytes{0x01, 0x01});
    const Bytes reply{0x9F, 0x88, 0x02, 0x02, 0x01, 0x01};
    const Bytes choice{0x9F, 0x88, 0x0B, 0x01, 0x01};
    const size_t before = ci_->received(mmi_, 0, std::chrono::milliseconds(0)).size();
    std::thread module([ci = ci_, ssnb = mmi_, control] {
        for (size_t i = 0; i < kFlood; ++i) ci->sendApdu(ssnb, control);
        ci->sendApdu(ssnb, menuApdu(0x9F8809, {text("T"), text("S"), text("B"), text("one")}));
    });
    const bool shown = eventually([] { return menusShown() == 1; }, 100 * 1000);
    if (!shown) {
        module.detach();
        FAIL() << "the menu was not shown";
    }
    EXPECT_EQ(mmi_enter_choice(1), 0);
    module.join();
    const auto got = ci_->received(mmi_, before + kFlood + 1, std::chrono::seconds(100));
    ASSERT_EQ(got.size(), before + kFlood + 1);
    const auto answer = std::find_if(got.begin() + static_cast<long>(before), got.end(),
                                     [&](const zeb::test::CiApduRecord &r) { return r.apdu == choice; });
    ASSERT_NE(answer, got.end());
    EXPECT_EQ(answer - got.begin(), static_cast<long>(before + kFlood)) << "replies behind the answer";
    EXPECT_EQ(std::count_if(got.begin() + static_cast<long>(before), got.end(),
                            [&](const zeb::test::CiApduRecord &r) { return r.apdu == reply; }),
              static_cast<long>(kFlood));
}

// The module ends its session while the user interface takes a menu, and a second menu and an
// enquiry wait in the display task's queue: the close is the last the user interface hears of
// that session. A new session is served as before.
TEST_F(CiMenuSasE2E, WhatWaitsForTheDisplayWhenTheSessionEndsIsNotShown) {
    startMenus();
    register_ci_mmi_menu_display(onMenuAtGate, nullptr);
    ci_->sendApdu(mmi_, menuApdu(0x9F8809, {text("first"), text("S"), text("B"), text("one")}));
    {
        std::unique_lock<std::mutex> lock(gate().lock);
        ASSERT_TRUE(gate().changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [] { return gate().entered == 1; }));
    }
    ci_->sendApdu(mmi_, menuApdu(0x9F8809, {text("second"), text("S"), text("B"), text("one")}));
    ci_->sendApdu(mmi_, apdu(0x9F8807, cat({Bytes{0x01, 0x04}, Bytes{'P', 'I', 'N', '?'}})));
    ci_->settle();
    ci_->closeSession(mmi_);
    ci_->settle();
    EXPECT_TRUE(eventually([] { std::lock_guard<std::mutex> lock(display().lock); return display().closes == 1; }, kWaitMs));
    {
        std::lock_guard<std::mutex> lock(gate().lock);
        gate().open = true;
    }
    gate().changed.notify_all();

    // The display task reaches a new session's display_control only after what waited before it.
    const u16 next = ci_->openSession(kTestConnection, CI_RESS_MMI);
    const auto answer = ci_->answer(next);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, CI_SS_OK);
    ci_->settle();
    ci_->sendApdu(next, apdu(0x9F8801, Bytes{0x01, 0x01}));
    const auto replies = ci_->received(next, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].apdu, (Bytes{0x9F, 0x88, 0x02, 0x02, 0x01, 0x01}));
    std::lock_guard<std::mutex> lock(display().lock);
    ASSERT_EQ(display().menus.size(), 1u);
    EXPECT_EQ(display().menus[0].title, "first");
    EXPECT_TRUE(display().enquiries.empty());
    // The first menu was taken while the session closed: the close comes again behind it.
    EXPECT_EQ(display().heard, "cmc");
}

TEST_F(CiMenuSasE2E, SasTheStickApplicationConnectsAndItsMessagesReachTheirReceivers) {
    startWithModuleApplications("QURTVEXA");
    ASSERT_TRUE(eventually([] { return !moduleGot(kSasConnectRqst).empty(); }, kWaitMs));
    EXPECT_EQ(moduleGot(kSasConnectRqst), (std::vector<Bytes>{cat({Bytes{0x9F, 0x9A, 0x00, 0x08}, kStickApp})}));
    ASSERT_GE(log_.waitForEvent(from_, EVENT_STICK_READY, kWaitMs), 0) << "the confirmation raises event 7";

    // Stick information: event 13 with the stick's fields. It also moves the upgrade on: a request
    // for new software made before it is answered (events 16 and 18) only once it came.
    size_t from = log_.mark();
    settle();
    const Bytes noVersion{0x00, 0x00};
    ASSERT_EQ(SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_REQ_CAM_NEW_VER, noVersion.data(), 2), 1);
    settle();
    EXPECT_EQ(log_.count(EVENT_STICK_STORED, from), 0u);
    ASSERT_EQ(vstick_ci_sas_private(18, kStickInfoText.data(), kStickInfoText.size()), 0);
    // The event 13 with the module's text: the command channel may raise one of its own first.
    ASSERT_TRUE(eventually([from] { return !sasStickInfos(from).empty(); }, kWaitMs));
    EXPECT_GE(log_.waitForEvent(from, EVENT_STICK_STORED, kWaitMs), 0);
    EXPECT_GE(log_.waitForEvent(from, EVENT_NO_UPGRADE_SW, kWaitMs), 0);
    const dongle_info fields = sasStickInfos(from).front();
    EXPECT_STREQ(fields.field[3], "87654321");

    // An operator message asking for a rescan (destination 1, type 5, recovery 2): event 25; the
    // same with a wrong CRC before it raises nothing.
    from = log_.mark();
    const Bytes wrongCrc = privateMessage(35, Bytes{0x10, 0x02, 0x50, 0x20, 0x00, 0x00});
    ASSERT_EQ(vstick_ci_send(CI_RESS_SAS, asyncMsg(0, wrongCrc).data(), asyncMsg(0, wrongCrc).size()), 0);
    const Bytes rescan{0x01, 0x50, 0x20};
    ASSERT_EQ(vstick_ci_sas_private(35, rescan.data(), rescan.size()), 0);
    ASSERT_GE(log_.waitForEvent(from, EVENT_CHANNEL_FORCE_SCAN, kWaitMs), 0);
    settle();
    EXPECT_EQ(log_.count(EVENT_CHANNEL_FORCE_SCAN, from), 1u) << "the wrong CRC raised nothing";

    // Operator service information fills the operator record.
    Bytes record(SOLVANE_INFO_SIZE);
    std::thread reader([&] { solvane_MenuEnter(record.data(), static_cast<u32>(record.size())); });
    ::usleep(200 * 1000);
    const std::string operatorInfo = "12345678901##Operator##0000000042##";
    ASSERT_EQ(vstick_ci_sas_private(82, operatorInfo.data(), operatorInfo.size()), 0);
    reader.join();
    EXPECT_STREQ(reinterpret_cast<const char *>(&record[0]), "12345678901");
    EXPECT_STREQ(reinterpret_cast<const char *>(&record[SOLVANE_INFO_FIELD_SIZE]), "Operator");

    // The stick application's messages to the module count message_nb up.
    const Bytes data{0x01, 0x02};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SAS_Dongle_SendMsgByte(0x1234, data.data(), static_cast<u32>(data.size())), 0);
    ASSERT_TRUE(eventually([] { return moduleGot(kSasAsyncMsg).size() == 3; }, kWaitMs));
    const std::vector<Bytes> sent = moduleGot(kSasAsyncMsg);
    for (u8 nb = 0; nb < 3; ++nb) {
        EXPECT_EQ(sent[nb], asyncMsg(nb, privateMessage(0x1234, data))) << "message " << int{nb};
    }
    EXPECT_EQ(SAS_Dongle_SendMsgByte(0x1234, nullptr, 2), -1);
    EXPECT_EQ(SAS_Dongle_SendMsgByte(0x1234, data.data(), 0), -1);
}

TEST_F(CiMenuSasE2E, SasARefusedApplicationGivesWayToTheNextRegistered) {
    EXPECT_EQ(SAS_AddSasApplication(nullptr, kTestApp.data()), -1);
    EXPECT_EQ(SAS_AddSasApplication(onTestApp, nullptr), -1);
    // Registered behind the stick application, which the module does not know.
    startWithModuleApplications("TESTAPP2", true);
    ASSERT_TRUE(eventually([] { return moduleGot(kSasConnectRqst).size() == 2; }, kWaitMs));
    EXPECT_EQ(moduleGot(kSasConnectRqst),
              (std::vector<Bytes>{cat({Bytes{0x9F, 0x9A, 0x00, 0x08}, kStickApp}),
                                  cat({Bytes{0x9F, 0x9A, 0x00, 0x08}, kTestApp})}));
    ASSERT_TRUE(eventually([] { return appCallCount() == 1; }, kWaitMs));
    {
        std::lock_guard<std::mutex> lock(appCalls().lock);
        EXPECT_EQ(appCalls().calls[0], std::make_pair(u8{SAS_DATA_CONNECTED}, kTestApp));
    }
    EXPECT_EQ(log_.count(EVENT_STICK_READY, from_), 0u);

    // The module's messages now go to the test's application, whole.
    ASSERT_EQ(vstick_ci_sas_private(4100, "\x01", 1), 0);
    ASSERT_TRUE(eventually([] { return appCallCount() == 2; }, kWaitMs));
    {
        std::lock_guard<std::mutex> lock(appCalls().lock);
        EXPECT_EQ(appCalls().calls[1], std::make_pair(u8{SAS_DATA_MESSAGE}, privateMessage(4100, Bytes{0x01})));
    }

    // Two SAS_async_msg in one message of the session: both, in order.
    const Bytes first = privateMessage(4100, Bytes{0x02});
    const Bytes second = privateMessage(4100, Bytes{0x03});
    const Bytes both = cat({asyncMsg(1, first), asyncMsg(2, second)});
    ASSERT_EQ(vstick_ci_send(CI_RESS_SAS, both.data(), both.size()), 0);
    ASSERT_TRUE(eventually([] { return appCallCount() >= 4; }, kWaitMs));
    settle();
    std::lock_guard<std::mutex> lock(appCalls().lock);
    ASSERT_EQ(appCalls().calls.size(), 4u);
    EXPECT_EQ(appCalls().calls[2], std::make_pair(u8{SAS_DATA_MESSAGE}, first));
    EXPECT_EQ(appCalls().calls[3], std::make_pair(u8{SAS_DATA_MESSAGE}, second));
}

TEST_F(CiMenuSasE2E, SasWithOneApplicationARefusalEndsTheSession) {
    // Registering the stick application again keeps one entry: one request, then nothing.
    EXPECT_EQ(SAS_Dongle_Init(), 0);
    startWithModuleApplications("NOTHERE1");
    EXPECT_EQ(SAS_Dongle_Init(), 0);
    ASSERT_TRUE(eventually([] { return moduleGot(kSasConnectRqst).size() == 1; }, kWaitMs));
    settle();
    EXPECT_EQ(moduleGot(kSasConnectRqst).size(), 1u);
    EXPECT_EQ(log_.count(EVENT_STICK_READY, from_), 0u);
    // Refused: the module's messages reach nobody.
    ASSERT_EQ(vstick_ci_sas_private(18, kStickInfoText.data(), kStickInfoText.size()), 0);
    settle();
    EXPECT_EQ(sasStickInfos(from_).size(), 0u);
}

TEST_F(CiMenuSasE2E, SasSessionCasesAtTheResource) {
    startWithTestSession();
    const std::vector<Bytes> requests = sentOnTestSession(kSasConnectRqst);
    ASSERT_EQ(requests, (std::vector<Bytes>{cat({Bytes{0x9F, 0x9A, 0x00, 0x08}, kStickApp})}));
    const Bytes info = privateMessage(18, Bytes(kStickInfoText.begin(), kStickInfoText.end()));

    struct Case {
        const char *what;
        Bytes apdus;
        u32 event;  // raised when the case is handled
        bool raised;
    };
    const Bytes justId = apdu(kSasConnectCnf, kStickApp);
    const Bytes pastMessage = cat({Bytes{0x9F, 0x9A, 0x07, 0x82, 0x01, 0x00}, Bytes{0x00, 0x00, 0x04}, Bytes(10, 0)});
    Bytes longLen = asyncMsg(0, info);
    longLen[5] = static_cast<u8>(longLen[5] + 1);  // message_len one past the body
    const std::vector<Case> cases{
        {"a message while the connection is asked for", asyncMsg(0, info), EVENT_STICK_INFO, false},
        {"a confirmation without its status byte", justId, EVENT_STICK_READY, false},
        {"an APDU longer than the message", pastMessage, EVENT_STICK_INFO, false},
        {"the confirmation", connectCnf(kStickApp, 0), EVENT_STICK_READY, true},
        {"message_len past the body", longLen, EVENT_STICK_INFO, false},
        {"a message once connected", asyncMsg(0, info), EVENT_STICK_INFO, true},
        {"a second confirmation", connectCnf(kStickApp, 0), EVENT_STICK_READY, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = log_.mark();
        sendOnTestSession(c.apdus);
        // Only the module's stick information: the command channel's own comes when its answer
        // does, on a busy machine during a later case.
        const size_t raised =
            c.event == EVENT_STICK_INFO ? sasStickInfos(from).size() : log_.count(c.event, from);
        EXPECT_EQ(raised, c.raised ? 1u : 0u);
    }

    // A second connect on the connected session, and one for slot 2, send nothing.
    SASSessionOpenReq(0, sas_);
    SASSessionOpenReq(2, sas_);
    settle();
    EXPECT_EQ(sentOnTestSession(kSasConnectRqst).size(), 1u);

    // The stick application's messages carry message_nb 0, 1, 2 on this session.
    const Bytes data{0xAB};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SAS_Dongle_SendMsgByte(4101, data.data(), 1), 0);
    settle();
    EXPECT_EQ(sentOnTestSession(kSasAsyncMsg),
              (std::vector<Bytes>{asyncMsg(0, privateMessage(4101, data)), asyncMsg(1, privateMessage(4101, data)),
                                  asyncMsg(2, privateMessage(4101, data))}));

    // Closed, the session takes no more messages.
    ci_->closeSession(sas_);
    settle();
    const size_t from = log_.mark();
    EXPECT_EQ(SAS_Dongle_SendMsgByte(4101, data.data(), 1), 0);
    settle();
    EXPECT_EQ(sasStickInfos(from).size(), 0u);
}

// The module floods the connected session with messages while the stick application sends its
// own: the proxy waits for room in the queue of task "sas" while "sas" has messages for the
// proxy. Every message comes, in order, and both go on serving.
TEST_F(CiMenuSasE2E, SasAFloodBothWaysIsServedWhole) {
    startWithTestSession();
    const size_t from = log_.mark();
    sendOnTestSession(connectCnf(kStickApp, 0));
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_READY, kWaitMs), 0);
    constexpr size_t kFlood = 2000;
    const Bytes fromModule = asyncMsg(0, privateMessage(0x7777, Bytes{0x01}));
    const size_t before = ci_->received(sas_, 0, std::chrono::milliseconds(0)).size();
    std::thread module([ci = ci_, ssnb = sas_, fromModule] {
        for (size_t i = 0; i < kFlood; ++i) ci->sendApdu(ssnb, fromModule);
    });
    std::thread application([] {
        for (size_t i = 0; i < kFlood; ++i) {
            const Bytes data{static_cast<u8>(i >> 8), static_cast<u8>(i)};
            SAS_Dongle_SendMsgByte(4101, data.data(), static_cast<u32>(data.size()));
        }
    });
    const auto got = ci_->received(sas_, before + kFlood, std::chrono::seconds(100));
    if (got.size() < before + kFlood) {
        // Both stay stuck on the full queues.
        module.detach();
        application.detach();
        FAIL() << "messages: " << got.size() - before << " of " << kFlood;
    }
    module.join();
    application.join();
    std::vector<Bytes> sent;
    for (size_t i = before; i < got.size(); ++i) sent.push_back(got[i].apdu);
    ASSERT_EQ(sent.size(), kFlood);
    for (size_t i = 0; i < kFlood; ++i) {
        const Bytes data{static_cast<u8>(i >> 8), static_cast<u8>(i)};
        ASSERT_EQ(sent[i], asyncMsg(static_cast<u8>(i), privateMessage(4101, data))) << i;
    }
    // Still serving: the module's stick information reaches its receiver.
    const size_t infos = log_.mark();
    sendOnTestSession(asyncMsg(0, privateMessage(18, Bytes(kStickInfoText.begin(), kStickInfoText.end()))));
    EXPECT_TRUE(eventually([infos] { return !sasStickInfos(infos).empty(); }, kWaitMs));
}

TEST_F(CiMenuSasE2E, SasConfirmationsThatRefuse) {
    startWithTestSession(true);
    struct Case {
        const char *what;
        Bytes confirmation;
        std::vector<Bytes> requested;  // connect requests after it
    };
    const Bytes askStick = cat({Bytes{0x9F, 0x9A, 0x00, 0x08}, kStickApp});
    const Bytes askTest = cat({Bytes{0x9F, 0x9A, 0x00, 0x08}, kTestApp});
    const std::vector<Case> cases{
        {"no such application: the next one", connectCnf(kStickApp, 1), {askStick, askTest}},
        {"status 2: refused", connectCnf(kTestApp, 2), {askStick, askTest}},
        {"refused sessions take no confirmation", connectCnf(kTestApp, 0), {askStick, askTest}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sendOnTestSession(c.confirmation);
        EXPECT_EQ(sentOnTestSession(kSasConnectRqst), c.requested);
    }
    EXPECT_EQ(appCallCount(), 0u);
    // A new connect asks again from the first application.
    SASSessionOpenReq(0, sas_);
    settle();
    EXPECT_EQ(sentOnTestSession(kSasConnectRqst), (std::vector<Bytes>{askStick, askTest, askStick}));
    sendOnTestSession(connectCnf(kTestApp, 0));
    EXPECT_EQ(appCallCount(), 0u) << "a different id than asked for refuses";
}

// The stick's CA module runs its MMI script: a menu, a list, a blind four-digit enquiry, then
// it closes. Started by enter_menu on the command channel, then on its application session.
TEST_F(CiMenuSasE2E, TheModulesMenuScriptFromBothEntries) {
    register_ci_mmi_menu_display(onMenu, nullptr);
    register_ci_mmi_enq_display(onEnquiry, nullptr);
    register_ci_mmi_close_display(onClose, nullptr);
    startWithMmiScript("mmi_page = menu|Main menu|Smart card|Press OK|Menu CI+ Setup|Status\n"
                       "mmi_page = list|Status|Card 1|Back|Card inserted|Entitlements valid\n"
                       "mmi_page = enq|yes|4|Enter PIN\n");

    const auto moduleMmi = [] {
        std::vector<Bytes> out;
        for (const ModuleApdu &a : moduleReceived(CI_RESS_MMI)) out.push_back(a.apdu);
        return out;
    };
    const auto waitForModule = [&](size_t count) {
        EXPECT_TRUE(eventually([&] { return moduleMmi().size() >= count; }, kWaitMs)) << count;
        settleEvents();
        ::usleep(100 * 1000);
        return moduleMmi();
    };
    const auto enquiries = [] {
        std::lock_guard<std::mutex> lock(display().lock);
        return display().enquiries.size();
    };
    const auto closes = [] {
        std::lock_guard<std::mutex> lock(display().lock);
        return display().closes;
    };

    struct Entry {
        const char *what;
        int (*enter)();
    };
    const Entry entries[] = {{"the command channel", enterDongleMainMenu}, {"the application session", cimmi_enter_menu_event}};
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.what);
        const size_t received = moduleMmi().size();
        const size_t shown = menusShown();
        const size_t asked = enquiries();
        const int closed = closes();
        zeb::test::BulkWriteSpy::clear();
        ASSERT_EQ(entry.enter(), 0);
        if (entry.enter == enterDongleMainMenu) {
            const Bytes frames = zeb::test::commandBytes(zeb::test::BulkWriteSpy::writes());
            const Bytes expected{0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x04, 0x9F, 0x80, 0x22, 0x00};
            EXPECT_NE(std::search(frames.begin(), frames.end(), expected.begin(), expected.end()), frames.end());
        }

        // display_control answered 01 01; the menu reaches the callback, which answers later.
        ASSERT_TRUE(eventually([&] { return menusShown() == shown + 1; }, kWaitMs));
        std::vector<Bytes> got = waitForModule(received + 1);
        ASSERT_EQ(got.size(), received + 1) << "nothing but the display reply";
        EXPECT_EQ(got.back(), (Bytes{0x9F, 0x88, 0x02, 0x02, 0x01, 0x01}));
        ShownMenu menu = lastMenu();
        EXPECT_TRUE(menu.onDisplayTask);
        EXPECT_EQ(menu.title, "Main menu");
        EXPECT_EQ(menu.subtitle, "Smart card");
        EXPECT_EQ(menu.bottom, "Press OK");
        EXPECT_EQ(menu.items, (std::vector<std::string>{"Menu CP Setup", "Status"}));
        EXPECT_EQ(menu.lengths, (std::vector<int>{13, 6}));

        // The second item: the module's list.
        EXPECT_EQ(mmi_enter_choice(2), 0);
        ASSERT_TRUE(eventually([&] { return menusShown() == shown + 2; }, kWaitMs));
        EXPECT_EQ(moduleMmi().at(received + 1), (Bytes{0x9F, 0x88, 0x0B, 0x01, 0x02}));
        menu = lastMenu();
        EXPECT_EQ(menu.title, "Status");
        EXPECT_EQ(menu.items, (std::vector<std::string>{"Card inserted", "Entitlements valid"}));

        // Back from the list: the enquiry, blind, four digits.
        EXPECT_EQ(mmi_enter_choice(0), 0);
        ASSERT_TRUE(eventually([&] { return enquiries() == asked + 1; }, kWaitMs));
        {
            std::lock_guard<std::mutex> lock(display().lock);
            const ShownEnquiry &enquiry = display().enquiries.back();
            EXPECT_EQ(enquiry.blind, 1);
            EXPECT_EQ(enquiry.answerLength, 4);
            EXPECT_EQ(enquiry.text, "Enter PIN");
        }

        // The answer ends the script: the module closes, the close callback runs, answers find no session.
        EXPECT_EQ(mmi_enter_input(1, "1234", 4), 0);
        ASSERT_TRUE(eventually([&] { return closes() == closed + 1; }, kWaitMs));
        got = moduleMmi();
        ASSERT_EQ(got.size(), received + 4);
        EXPECT_EQ(got[received + 2], (Bytes{0x9F, 0x88, 0x0B, 0x01, 0x00}));
        EXPECT_EQ(got[received + 3], (Bytes{0x9F, 0x88, 0x08, 0x05, 0x01, 0x31, 0x32, 0x33, 0x34}));
        EXPECT_EQ(mmi_enter_choice(1), -1);
        EXPECT_EQ(mmi_enter_input(1, "1", 1), -4);
    }
}

// The user opens the CI menu twice before the module's MMI session stands: the module asks for a
// second session, which the host refuses as busy; the script goes on on the first and its menu
// stays until the user answers. (When the first session stands before the second enter_menu, the
// module shows its first page again on it.)
TEST_F(CiMenuSasE2E, ASecondEnterMenuWhileTheSessionOpensKeepsTheScript) {
    register_ci_mmi_menu_display(onMenu, nullptr);
    register_ci_mmi_close_display(onClose, nullptr);
    startWithMmiScript("mmi_page = menu|Main menu|Smart card|Press OK|Status\n"
                       "mmi_page = list|Status|Card 1|Back|Card inserted\n");

    ASSERT_EQ(enterDongleMainMenu(), 0);
    ASSERT_EQ(enterDongleMainMenu(), 0);
    ASSERT_TRUE(eventually([] { return menusShown() >= 1; }, kWaitMs));
    ci_->settle();
    ::usleep(300 * 1000);
    ci_->settle();
    EXPECT_NE(ci_->moduleSession(CI_RESS_MMI), 0) << "the module keeps its MMI session";
    {
        std::lock_guard<std::mutex> lock(display().lock);
        EXPECT_EQ(display().closes, 0);
    }
    const size_t shown = menusShown();
    EXPECT_EQ(lastMenu().title, "Main menu");
    EXPECT_EQ(mmi_enter_choice(1), 0);
    ASSERT_TRUE(eventually([shown] { return menusShown() == shown + 1; }, kWaitMs)) << menusShown();
    EXPECT_EQ(lastMenu().title, "Status");
}

}  // namespace
}  // namespace e2e
