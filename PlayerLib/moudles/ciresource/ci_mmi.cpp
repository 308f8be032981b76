/*
 * Shows a module's menus, lists and enquiries through registered callbacks and carries the answers
 * back to it. The proxy calls mmi_on_message, which takes or refuses the session and posts a copy
 * of each APDU to the display task; that task walks the APDUs, parses them and runs the callbacks,
 * so a slow user interface does not hold up the proxy. What the display task answers itself waits
 * in g_displayAnswers until the message is done, while mmi_enter_choice and mmi_enter_input post
 * from the caller's thread. g_mmiSession ties the threads together: answers need it open, and an
 * APDU is shown only while the session it came from is still the one stored there.
 */
#include "ci_mmi.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ci_apdu.h"
#include "ci_apdu_walk.h"
#include "ci_proxy.h"
#include "ci_rm.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "stick_cmd_channel.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_CI_MMI;
constexpr u16 kEnterMenuTimer = 0x30;
constexpr u16 kCloseTimer = 0x31;
constexpr u8 kSetMmiMode = 1;
constexpr u8 kHighLevel = 1;
constexpr u8 kTitleSuppressed = 0x11;
constexpr u8 kToDisplay = ITC_SNDRCVER(ITC_AID_RM, MMI_DISPLAY_AID);
// The answers come from the user interface's thread: it waits no longer than this for room in the
// proxy's queue (a module flooding it), then the answer is dropped and the window carries on.
constexpr u32 kAnswerWaitMs = 1000;
// How often the display task tries again to hand on its own answers while the proxy's queue is full.
constexpr u32 kDisplayAnswerRetryMs = 5;

// The session as one value, so no answer goes to a session closed meanwhile: bit 16 open, low 16
// bits its number.
constexpr u32 kSessionOpen = 0x10000;
// Zero means no session; session 5 is held as 0x10005. It is taken by compare-exchange and given
// up by exchange, so when the host's close and the proxy's APP_SS_BROKEN meet, only one of them
// sees the open bit and clears the display.
std::atomic<u32> g_mmiSession{0};
// The session of the APDUs the display task is handling (display task only).
u32 s_shownSession = 0;
// Looked at by mmi_menu_display alone: enquiries and the close callback run whatever it holds.
std::atomic<bool> s_bMmiDisplay{true};

// Each function is stored with its user object, and both change under one lock, so that a call
// cannot pair a new function with an old object.
struct Callbacks {
    ci_mmi_menu_display_t menu = nullptr;
    void *menuUser = nullptr;
    ci_mmi_enq_display_t enq = nullptr;
    void *enqUser = nullptr;
    ci_mmi_close_display_t close = nullptr;
    void *closeUser = nullptr;
};
Callbacks g_callbacks;
std::mutex g_mmiCallbackLock;

// Hands out a copy so that the callbacks run without the lock: they may take long, or register
// again, without a deadlock. A callback replaced in the meantime can therefore still run once
// after its registration has returned, and its user object has to live that long.
Callbacks callbacks() {
    std::lock_guard<std::mutex> lock(g_mmiCallbackLock);
    return g_callbacks;
}

unsigned addressOf(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// A KS copy of the bytes with a NUL behind; none when the allocation fails.
char *copyText(const u8 *bytes, size_t length) {
    auto *copy = static_cast<char *>(KS_Malloc(static_cast<int>(length + 1)));
    if (!copy) return nullptr;
    // With length 0 the source is not touched, so it may be null; the result is then an empty
    // string, not a null pointer.
    if (length) std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    return copy;
}

// Overwrites the field without releasing it, so the field must be empty on entry. When the copy
// fails the length is 0 as well, and text and length still agree.
void setText(menu_text_t &field, const u8 *bytes, size_t length) {
    field.text = copyText(bytes, length);
    field.length = field.text ? static_cast<int>(length) : 0;
}

// Runs the close callback on the caller's thread: the proxy's task for a broken session, or that
// of whoever calls cimmi_close_session.
void clearDisplay() {
    diag_printf_info(kTraceModule, "mmi_clear_display() - entry\r\n");
    diag_printf_info(kTraceModule,
                     "mmi_clear_display being called, this function should be implemented by host software\n");
    mmi_close_display(0);
    diag_printf_info(kTraceModule, "mmi_clear_display() - return\r\n");
}

void sendToProxy(u8 type, u16 ssnb) {
    xmsg_t msg{};
    msg.type = type;
    msg.sndrcver = ITC_SNDRCVER(ITC_AID_RM, ITC_AID_RM);
    msg.m_bd.session.ssnb = ssnb;
    if (ITC_SendXmsgWithin(&msg, kAnswerWaitMs) != 1) {
        diag_printf_error(kTraceModule, "mmi - proxy busy, %s dropped\r\n", getxmsgname(type));
    }
}

// What the display task answers by itself (the display reply, the menu callback's choice); they go
// after the message at hand.
zeb::ci::ProxyOutbox g_displayAnswers;

// An answer APDU to the module, behind the display task's answers still waiting; false when the
// proxy's queue stayed full (traced by tag and length only: an answer may be a PIN).
bool sendAnswer(u16 ssnb, u32 tag, const u8 *body, u32 length) {
    // Answers have to reach the module in the order they were given, so this one queues up if
    // earlier ones still wait. True then means stored, not yet posted.
    if (g_displayAnswers.addBehindWaiting(ssnb, tag, body, length)) return true;
    // Compared with 1 because failure has more than one value, ITC_SEND_FULL among them.
    if (send_app_apdu_to_proxy_within(ssnb, tag, body, length, kAnswerWaitMs) == 1) return true;
    diag_printf_error(kTraceModule, "mmi - proxy busy, answer dropped, tag=0x%06X, length=%u\r\n", tag, length);
    return false;
}

// Only stores the answer: the display task does not wait for room in the proxy's queue while it is
// still inside a message.
void answerFromDisplayTask(u16 ssnb, u32 tag, const u8 *body, u32 length) {
    g_displayAnswers.add(ssnb, tag, body, length);
}

// menu_answ on the open session, through the display task's answers or straight from the caller
// (which then waits at most kAnswerWaitMs); -1 without a session or when it was dropped.
int enterChoice(int choice, bool fromDisplayTask) {
    diag_printf_info(kTraceModule, "mmi_enter_choice() - entry\r\n");
    // Loaded once, so the open bit tested and the number used below belong to the same session.
    const u32 session = g_mmiSession.load();
    if (!(session & kSessionOpen)) {
        diag_printf_error(kTraceModule, "mmi_enter_input() - mmi is not opened\r\n");
        return -1;
    }
    diag_printf_info(kTraceModule, "mmi_enter_choice() - send enter_choice\r\n");
    // One byte goes out: choice 3 is sent as 03, and 256 would be cut to 00.
    const u8 choiceRef = static_cast<u8>(choice);
    if (fromDisplayTask) {
        // The cast to u16 drops the open bit: 0x10005 becomes session 5.
        answerFromDisplayTask(static_cast<u16>(session), APDU_TAG_MENU_ANSW, &choiceRef, 1);
        return 0;
    }
    return sendAnswer(static_cast<u16>(session), APDU_TAG_MENU_ANSW, &choiceRef, 1) ? 0 : -1;
}

// The session ended while the user interface took a menu or an enquiry of it: the close callback
// ran before that reached it, so the user interface is told of the close once more.
void closeAgainIfEnded() {
    // The whole value is compared, so another session opened in the meantime counts as an end too:
    // shown 0x10005 against a current 0 or 0x10006 both lead to the close. s_shownSession is 0
    // only until the display task handles its first message, since on_menu_last can also be called
    // directly.
    if (s_shownSession == 0 || g_mmiSession.load() == s_shownSession) return;
    diag_printf_info(kTraceModule, "%s - session %d closed while shown, close again\n", "DisplayTask",
                     static_cast<int>(s_shownSession & 0xFFFF));
    mmi_close_display(0);
}

// Blocks the display task until the menu callback returns, and the callback's result is the
// choice. A result of -1, which also stands for a display switched off, sends no answer; without a
// callback the result is 0 and choice 0 is answered.
void displayMenu(menu_t &menu) {
    diag_printf_info(kTraceModule, "mmi_display_menu() - entry\r\n");
    diag_printf_info(kTraceModule,
                     "mmi_display_menu being called, this function should be implemented by host software\r\n");
    if (menu.title.text && menu.title.length > 0) diag_printf_info(kTraceModule, "title is %s", menu.title.text);
    if (menu.subtitle.text && menu.subtitle.length > 0) {
        diag_printf_info(kTraceModule, "sub title is %s", menu.subtitle.text);
    }
    for (int i = 0; i < menu.itemCount; ++i) {
        if (menu.items[i].text) diag_printf_info(kTraceModule, "text is %s", menu.items[i].text);
    }
    if (menu.bottom.text) diag_printf_info(kTraceModule, "bottom is %s", menu.bottom.text);
    const int result = mmi_menu_display(&menu);
    closeAgainIfEnded();
    if (result == -1) {
        diag_printf_info(kTraceModule, "mmi_menu_display return -1, cam cancel\r\n");
    } else {
        diag_printf_info(kTraceModule, "mmi_display_menu() - choice is %d", result & 0xFF);
        enterChoice(result, true);
    }
    diag_printf_info(kTraceModule, "mmi_display_menu() - return\r\n");
}

// Byte 0 gives the blind flag in its lowest bit, byte 1 the expected answer length, and the rest
// is the prompt. A body 01 04 followed by "PIN" gives blindAnswer 1, answerLength 4 and textLength
// 3.
void displayEnquiry(const u8 *body, u32 length) {
    diag_printf_info(kTraceModule, "on_enquiry() - entry\r\n");
    mmiEnq_t enquiry{};
    // An enquiry under its 2-byte head has no text; a longer prompt keeps its whole length.
    enquiry.blindAnswer = length >= 1 ? (body[0] & 1) : 0;
    enquiry.answerLength = length >= 2 ? body[1] : 0;
    // Points into the received APDU instead of a copy: it has no NUL behind it and is gone once
    // the display task frees the message.
    enquiry.text = length > 2 ? const_cast<char *>(reinterpret_cast<const char *>(body + 2)) : nullptr;
    enquiry.textLength = length > 2 ? static_cast<i32>(length - 2) : 0;
    // Large enough for the greatest answerLength, 255, and a NUL. The module gets nothing from
    // this buffer; its answer goes out through mmi_enter_input.
    std::vector<u8> answer(MMI_ENQ_ANSWER_SIZE, 0);
    diag_printf_info(kTraceModule, "mmi_display_enquiry() - entry\r\n");
    diag_printf_info(kTraceModule,
                     "mmi_display_enquiry being called, this function should be implemented by host software\n");
    diag_printf_info(kTraceModule, "blind answer: %d\n", enquiry.blindAnswer);
    diag_printf_info(kTraceModule, "expected answer length: %d\n", enquiry.answerLength);
    mmi_enq_display(&enquiry, answer.data());
    closeAgainIfEnded();
    diag_printf_info(kTraceModule, "mmi_display_enquiry() - return\r\n");
    diag_printf_info(kTraceModule, "on_enquiry() - return\r\n");
    ITC_KillTimer(kEnterMenuTimer);
}

void onDisplayControl(u16 ssnb, const u8 *body, u32 length) {
    diag_printf_info(kTraceModule, "on_display_control() - entry\r\n");
    // -1 lies outside the range of a byte, so a missing command falls into the error branch and
    // cannot match a real one.
    const int command = length >= 1 ? body[0] : -1;
    if (command == kSetMmiMode) {
        diag_printf_info(kTraceModule, "on_display_control() - is set mmi mode\r\n");
        // Without its mode byte the request names no mode we support.
        const int mode = length >= 2 ? body[1] : -1;
        if (mode == kHighLevel) {
            diag_printf_info(kTraceModule, "on_display_control() - is high level\r\n");
            diag_printf_info(kTraceModule, "on_display_control() - send display reply\r\n");
            const u8 reply[2] = {0x01, kHighLevel};
            // Goes to the session the request came in on, as named by the message, and not to
            // whichever one is open by now.
            answerFromDisplayTask(ssnb, APDU_TAG_DISPLAY_REPLY, reply, sizeof reply);
        } else {
            diag_printf_error(kTraceModule, "on_display_control() - unsupported mmi mode: %d", mode);
        }
    } else {
        diag_printf_error(kTraceModule, "on_display_control() - undisposed display control command: %d", command);
    }
    diag_printf_info(kTraceModule, "on_display_control() - return\r\n");
}

void handleDisplayMessage(const xmsg_t &msg) {
    const u16 ssnb = msg.m_bd.m_app_apdu.ssnb;
    s_shownSession = kSessionOpen | ssnb;
    // One message may carry several APDUs and a callback can last as long as the user takes, so
    // the session is compared again before each APDU instead of once per message.
    const bool whole = zeb::ci::walkApdus(
        msg.m_bd.m_app_apdu.m_pbApdu, msg.m_bd.m_app_apdu.length, [&](u32 tag, const u8 *body, u32 length) {
            // Once the session ended the close callback told the user interface so: what the
            // module sent before its close is not shown after it.
            if (g_mmiSession.load() != (kSessionOpen | ssnb)) {
                diag_printf_info(kTraceModule, "%s - session %d closed, apduTag %x dropped\n", "DisplayTask", ssnb, tag);
                return;
            }
            switch (tag) {
                case APDU_TAG_DISPLAY_CONTROL:
                    onDisplayControl(ssnb, body, length);
                    break;
                case APDU_TAG_ENQ:
                    displayEnquiry(body, length);
                    break;
                case APDU_TAG_MENU_LAST:
                    on_menu_last(body, length, 0);
                    diag_printf_info(kTraceModule, "%s - menu_last received, kill enter_menu timer\r\n",
                                     "DisplayTask");
                    ITC_KillTimer(kEnterMenuTimer);
                    break;
                case APDU_TAG_LIST_LAST:
                    diag_printf_info(kTraceModule, "on_list_last() - entry\r\n");
                    // A list has the body layout of a menu and goes the same way, its choice
                    // answered with menu_answ too; the last argument only adds traces.
                    on_menu_last(body, length, 1);
                    break;
                default:
                    diag_printf_error(kTraceModule, "%s - undisposed apduTag: %x\n", "DisplayTask", tag);
                    break;
            }
        });
    if (!whole) diag_printf_error(kTraceModule, "%s - length error in apdu\n", "DisplayTask");
}

void DisplayTask(void *) {
    diag_printf_info(kTraceModule, "%s - Display task starts\n", "DisplayTask");
    // The task needs its own queue under MMI_DISPLAY_AID before it can receive what mmi_on_message
    // posts to that address.
    if (ITC_Init(MMI_DISPLAY_AID) != 1) {
        diag_printf_error(kTraceModule, "%s - Init DisplayTask failed\n", "DisplayTask");
        return;
    }
    bool answersWait = false;
    for (;;) {
        xmsg_t msg{};
        if (ITC_RecvXmsg(&msg, answersWait ? kDisplayAnswerRetryMs : ITC_WAIT_FOREVER) != 1) {
            diag_printf_error(kTraceModule, "%s - Receive message failed\n", "DisplayTask");
            continue;
        }
        if (msg.type == APP_APDU) handleDisplayMessage(msg);
        // Releases the copy made by mmi_on_message. It has to follow the handling, because the
        // walk and an enquiry's text point into that block.
        FreeXmsg(&msg);
        answersWait = g_displayAnswers.flush();
    }
}

// The next APDU of a menu body: its tag, body and length; false when it runs past what is left.
struct MenuCursor {
    const u8 *at;
    u64 left;
    bool next(u32 &tag, const u8 *&body, u32 &length) {
        if (left == 0) return false;
        // The decoder takes a 32-bit length, so a larger rest is capped here instead of being cut
        // to its low bits.
        body = decode_apdu(at, static_cast<u32>(std::min<u64>(left, 0xFFFFFFFFu)), &tag, &length);
        if (!body) return false;
        // Head and body together: 3 tag bytes, 1 length byte and 5 body bytes give 4 + 5 = 9. The
        // sum is made in 64 bits, so a claimed length near 0xFFFFFFFF cannot wrap round and pass
        // the test against left.
        const u64 used = static_cast<u64>(body - at) + length;
        if (used > left) return false;
        at += used;
        left -= used;
        return true;
    }
};

// Reads a title, subtitle or bottom text; false when its APDU runs past the body.
bool readText(MenuCursor &cursor, menu_text_t &field) {
    u32 tag = 0;
    u32 length = 0;
    const u8 *body = nullptr;
    if (!cursor.next(tag, body, length)) return false;
    // An APDU with another tag is still consumed and leaves the field empty, so the texts behind
    // it keep their places.
    if (tag == APDU_TAG_TEXT_LAST) setText(field, body, length);
    return true;
}

}  // namespace

extern "C" {

// Replaces function and user object together; a null callback unregisters, after which menus are
// answered with choice 0 while the display is on.
void register_ci_mmi_menu_display(ci_mmi_menu_display_t callback, void *user) {
    std::lock_guard<std::mutex> lock(g_mmiCallbackLock);
    g_callbacks.menu = callback;
    g_callbacks.menuUser = user;
}

void register_ci_mmi_enq_display(ci_mmi_enq_display_t callback, void *user) {
    std::lock_guard<std::mutex> lock(g_mmiCallbackLock);
    g_callbacks.enq = callback;
    g_callbacks.enqUser = user;
}

void register_ci_mmi_close_display(ci_mmi_close_display_t callback, void *user) {
    std::lock_guard<std::mutex> lock(g_mmiCallbackLock);
    g_callbacks.close = callback;
    g_callbacks.closeUser = user;
}

// Only the low byte counts, so 0x100 switches the display off just as 0 does.
void MMI_SetDisplay(int flag) { s_bMmiDisplay.store((flag & 0xFF) != 0); }

int mmi_menu_display(menu_t *menu) {
    if (!s_bMmiDisplay.load()) return -1;
    const Callbacks c = callbacks();
    return c.menu ? c.menu(menu, c.menuUser) : 0;
}

// The callback's result is cut to its low byte, so a -1 from it is returned as 255.
int mmi_enq_display(mmiEnq_t *enquiry, u8 *answer) {
    const Callbacks c = callbacks();
    return c.enq ? (c.enq(enquiry, answer, c.enqUser) & 0xFF) : 0;
}

// Any keep other than 0 leaves the display as it is. The callback's own result is ignored.
int mmi_close_display(int keep) {
    if (keep != 0) return 0;
    const Callbacks c = callbacks();
    if (c.close) c.close(c.closeUser);
    return 0;
}

int mmi_enter_choice(int choice) { return enterChoice(choice, false); }

int mmi_enter_input(int answId, const char *text, int length) {
    diag_printf_info(kTraceModule, "mmi_enter_input() - entry\r\n");
    if (answId > 1 || answId < 0) return -1;
    const u32 session = g_mmiSession.load();
    if (!(session & kSessionOpen)) return -4;
    // The body is the id byte and, for id 1 only, the text: id 1 with "1234" is sent as 01 31 32
    // 33 34. With id 0 any text given is left out.
    std::vector<u8> body{static_cast<u8>(answId)};
    if (answId == 1 && text && length > 0) {
        if (length > MMI_ANSWER_TEXT_MAX) {
            diag_printf_error(kTraceModule, "mmi_enter_input() - input too long");
            // With the id byte the body is then at most 127 bytes, the most a one-byte ASN.1
            // length can express.
            length = MMI_ANSWER_TEXT_MAX;
        }
        body.insert(body.end(), text, text + length);
    }
    diag_printf_info(kTraceModule, "mmi_enter_input() - send answer\r\n");
    return sendAnswer(static_cast<u16>(session), APDU_TAG_ANSW, body.data(), static_cast<u32>(body.size())) ? 0 : -1;
}

int cimmi_close_session(void) {
    // Cleared before anything else, so that other threads stop answering on this session and a
    // second close, or an APP_SS_BROKEN coming after it, finds nothing to do.
    const u32 session = g_mmiSession.exchange(0);
    if (!(session & kSessionOpen)) return 0;
    diag_printf_info(kTraceModule, "mmi_close_session() - host closes session\r\n");
    sendToProxy(APP_CLOSE_SS_REQ, static_cast<u16>(session));
    ITC_KillTimer(kCloseTimer);
    clearDisplay();
    return 0;
}

// Goes out over the command channel and not through the proxy, so it needs no open MMI session.
int send_apdu_body(u32 tag, const u8 *body, u32 length) {
    diag_printf_info(kTraceModule, "send_apdu_body() - entry\r\n");
    const int result = http_send_apdu_body(tag, body, length);
    if (result != 0) diag_printf_error(kTraceModule, "send_apdu_body() - send failed\r\n");
    diag_printf_info(kTraceModule, "send_apdu_body() - return\r\n");
    return result;
}

int enterDongleMainMenu(void) { return send_apdu_body(APDU_TAG_ENTER_MENU, nullptr, 0) == 0 ? 0 : -1; }

int mmi_init(void) {
    diag_printf_info(kTraceModule, "mmi_init() - entry\r\n");
    g_mmiSession.store(0);
    static std::once_flag started;
    // A repeated mmi_init resets the session but must not start a second display task on the same
    // address.
    std::call_once(started, [] {
        KS_CreateTask("MmiDisplay", DisplayTask, 0, 0, 6144, 80, KS_QUEUE_WAIT, 0, 0, 1, MMI_DISPLAY_AID);
    });
    diag_printf_info(kTraceModule, "%s - DisplayTask() is created\n", "mmi_init");
    diag_printf_info(kTraceModule, "mmi_init() - return 0\r\n");
    return 0;
}

// Runs inside the proxy's task as the handler of this resource, so it hands the display work on.
// The message and its APDU stay the proxy's and are not released here.
int mmi_on_message(const xmsg_t *msg) {
    CI_ASSERT(msg != nullptr);
    diag_printf_info(kTraceModule, "mmi_on_message() - entry,pXmsg=0x%08X\r\n", addressOf(msg));
    diag_printf_info(kTraceModule, "mmi_on_message() - %s(0x%02X) received\r\n", getxmsgname(msg->type), msg->type);
    switch (msg->type) {
        case APP_OPEN_SS_REQ: {
            const u16 ssnb = msg->m_bd.open_ss_req.ssnb;
            diag_printf_info(kTraceModule, "mmi_on_message() - APP_OPEN_SS_REQ received, ssnb=%d\r\n", ssnb);
            u32 closed = 0;
            // Succeeds only from 0: a second open while a session is held leaves the first one
            // alone and is answered with CI_SS_BUSY.
            const bool taken = g_mmiSession.compare_exchange_strong(closed, kSessionOpen | ssnb);
            diag_printf_info(kTraceModule, "mmi_on_message() - will send APP_OPEN_SS_RSP to PROXY\r\n");
            proxy_answer_open_ss(msg, taken ? CI_SS_OK : CI_SS_BUSY);
            break;
        }
        case APP_SS_BROKEN:
            // False when the host has already closed the session: the display was cleared then and
            // is not cleared twice.
            if (g_mmiSession.exchange(0) & kSessionOpen) {
                diag_printf_info(kTraceModule, "mmi_on_message() - received APP_SS_BROKEN,kill close_mmi timer\r\n");
                ITC_KillTimer(kCloseTimer);
                clearDisplay();
            }
            break;
        case APP_APDU: {
            const u8 *apdu = msg->m_bd.m_app_apdu.m_pbApdu;
            const u64 length = msg->m_bd.m_app_apdu.length;
            if (!apdu || length == 0 || length > 0xFFFFFFFFu) break;
            diag_printf_bytes_speclev(kTraceModule, KS_TRACE_INFO, apdu, static_cast<u32>(std::min<u64>(length, 3)),
                                      "pXmsg->m_bd.m_app_apdu.m_pbApdu:");
            // The proxy frees its block as soon as this handler returns, while the display task
            // reads the APDU later, hence a copy of its own.
            auto *copy = static_cast<u8 *>(ITC_DynAlloc(static_cast<u32>(length)));
            if (!copy) break;
            std::memcpy(copy, apdu, length);
            // Keeps the session number of the original. From the pointer swap below, this message
            // owns the copy and the original still owns the proxy's block.
            xmsg_t forward = *msg;
            forward.sndrcver = kToDisplay;
            forward.m_bd.m_app_apdu.m_pbApdu = copy;
            // A copy that was not posted stays ours.
            if (!ITC_SendXmsg(&forward)) FreeXmsg(&forward);
            break;
        }
        case APP_TMPEND: {
            const u16 ssnb = static_cast<u16>(msg->m_bd.timer.param);
            diag_printf_info(kTraceModule,
                             "mmi_on_message() - is timer event, will send APP_CLOSE_SS_REQ to PROXY, ssnb=%d\r\n",
                             ssnb);
            sendToProxy(APP_CLOSE_SS_REQ, ssnb);
            break;
        }
        default:
            break;
    }
    diag_printf_info(kTraceModule, "mmi_on_message() - return\r\n");
    return 0;
}

// On entry *capacity is the size of out, on return the number of bytes written. "CI+ CAM" with 7
// bytes comes out as "CP CAM" with 6. On bad arguments neither is changed.
int CustomiseChangedText(const char *text, int length, char *out, int *capacity) {
    if (!text || !out || !capacity || length <= 0 || *capacity <= 0) {
        diag_printf_error(kTraceModule, "CustomiseChangedText() - invalid para\r\n");
        return -1;
    }
    // The shortest of the three bounds wins: 200 bytes of text with room for 150 are cut to 150.
    // The replacement only shortens, so the result fits out.
    const size_t k = std::min({static_cast<size_t>(length), static_cast<size_t>(MMI_ITEM_TEXT_MAX),
                               static_cast<size_t>(*capacity)});
    std::string result(text, k);
    // Scanned up to the first NUL; each "CI+" becomes "CP".
    size_t limit = std::min(result.find('\0'), result.size());
    // Each hit removes one byte, so the limit moves down with the text, and the scan goes on
    // behind the "CP" just written. Bytes after a NUL are kept but not searched.
    for (size_t at = 0; at + 3 <= limit;) {
        if (result.compare(at, 3, "CI+") == 0) {
            result.replace(at, 3, "CP");
            --limit;
            at += 2;
        } else {
            ++at;
        }
    }
    // Zeroes the rest of the buffer, but a text that fills the capacity has no NUL behind it:
    // callers must go by the returned length.
    std::memset(out, 0, static_cast<size_t>(*capacity));
    std::memcpy(out, result.data(), result.size());
    *capacity = static_cast<int>(result.size());
    return 0;
}

void free_menu(menu_t *menu) {
    diag_printf_info(kTraceModule, "free_menu() - entry\r\n");
    if (menu) {
        for (menu_text_t *field : {&menu->title, &menu->subtitle, &menu->bottom}) {
            // The texts come from KS_Malloc in copyText, so they go back through KS_Free. Each
            // field is reset afterwards and keeps no stale pointer.
            KS_Free(field->text);
            *field = menu_text_t{};
        }
        // Goes over all the slots and not just itemCount, which is still 0 when on_menu_last gives
        // up halfway through the items.
        for (menu_text_t &item : menu->items) {
            KS_Free(item.text);
            item = menu_text_t{};
        }
        menu->itemCount = 0;
    }
    diag_printf_info(kTraceModule, "free_menu() - return\r\n");
}

// Takes title, subtitle and bottom text in that order, then items up to the end of the body. A
// body broken anywhere shows nothing at all: the texts read so far are freed and no answer is
// sent.
void on_menu_last(const u8 *body, u32 length, int list) {
    diag_printf_info(kTraceModule, "on_menu_last() - entry\r\n");
    if (!body || length < 2) return;
    // Value-initialised, so free_menu finds either null or a copied text in every field at
    // whichever exit it is called. On the heap because a menu_t takes 4152 bytes.
    auto menu = std::make_unique<menu_t>();
    // The first byte is passed over: the items are counted as they are parsed, not taken from the
    // body's own figure.
    MenuCursor cursor{body + 1, length - 1u};
    if (!readText(cursor, menu->title)) {
        free_menu(menu.get());
        return;
    }
    // A title starting with this byte drops the menu silently, without callback or answer.
    if (menu->title.text && menu->title.length > 0 && static_cast<u8>(menu->title.text[0]) == kTitleSuppressed) {
        free_menu(menu.get());
        return;
    }
    // All three texts must be there, though each may be empty; a body ending before the bottom
    // text is refused.
    if (cursor.left == 0 || !readText(cursor, menu->subtitle) || cursor.left == 0 ||
        !readText(cursor, menu->bottom)) {
        free_menu(menu.get());
        return;
    }
    int items = 0;
    while (cursor.left > 0) {
        u32 tag = 0;
        u32 itemLength = 0;
        const u8 *item = nullptr;
        if (!cursor.next(tag, item, itemLength)) {
            free_menu(menu.get());
            return;
        }
        // Beyond 255 items the count cannot say more: further items are ignored.
        if (items >= 255) continue;
        // The slot is used up even if the APDU is no text or its copy fails, so the later items
        // keep their positions and a choice still means the same entry.
        menu_text_t &slot = menu->items[items++];
        if (tag == APDU_TAG_TEXT_LAST && itemLength > 0) {
            char filtered[MMI_ITEM_TEXT_MAX];
            int filteredLength = MMI_ITEM_TEXT_MAX;
            if (CustomiseChangedText(reinterpret_cast<const char *>(item), static_cast<int>(itemLength), filtered,
                                     &filteredLength) == 0) {
                // The filtered bytes may fill the array without a NUL; setText goes by the length
                // and adds one.
                setText(slot, reinterpret_cast<const u8 *>(filtered), static_cast<size_t>(filteredLength));
            }
        } else if (tag == APDU_TAG_TEXT_LAST) {
            // An empty item gets an empty string, which the user interface can tell from a slot
            // without text.
            setText(slot, item, 0);
        }
    }
    menu->itemCount = static_cast<u8>(items);
    if (list) diag_printf_info(kTraceModule, "mmi_display_list() - entry\r\n");
    // Returns only after the callback is done with the menu, so the texts can be freed right
    // behind it.
    displayMenu(*menu);
    if (list) diag_printf_info(kTraceModule, "mmi_display_list() - return\r\n");
    free_menu(menu.get());
    diag_printf_info(kTraceModule, "on_menu_last() - return\r\n");
}

}  // extern "C"
