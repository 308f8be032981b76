#pragma once
// The MMI resource (0x00400041, high-level MMI): the module's menus, lists and enquiries reach the
// user interface's callbacks on task "MmiDisplay", and the user's answers go back to the module.
// The user interface registers its three callbacks before the middleware starts.
//
// Locks: g_mmiCallbackLock guards the callbacks and their user objects, g_displayAnswerLock the
// display task's answers waiting for room in the proxy's queue; each is taken alone. The session
// (number and open flag as one value) and the display switch are atomic.

#include "ci_itc.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CI_MENU_MAX_ITEMS 256
#define MMI_ITEM_TEXT_MAX 150
#define MMI_ANSWER_TEXT_MAX 126
#define MMI_ENQ_ANSWER_SIZE 256
#define MMI_DISPLAY_AID 14

// A text of a menu with its length in bytes; NUL-terminated when present.
typedef struct {
    char *text;
    int length;
} menu_text_t;

// A CI menu or list: valid only during the menu callback.
typedef struct {
    menu_text_t title;
    menu_text_t subtitle;
    menu_text_t bottom;
    u8 itemCount;
    menu_text_t items[CI_MENU_MAX_ITEMS];
} menu_t;

// A CI enquiry: the prompt (not NUL-terminated, valid during the callback) and how the answer is
// to be typed.
typedef struct {
    u8 blindAnswer;
    u8 answerLength;
    char *text;
    i32 textLength;
} mmiEnq_t;

typedef int (*ci_mmi_menu_display_t)(menu_t *menu, void *user);
typedef int (*ci_mmi_enq_display_t)(mmiEnq_t *enquiry, u8 *answer, void *user);
typedef int (*ci_mmi_close_display_t)(void *user);

void register_ci_mmi_menu_display(ci_mmi_menu_display_t callback, void *user);
void register_ci_mmi_enq_display(ci_mmi_enq_display_t callback, void *user);
void register_ci_mmi_close_display(ci_mmi_close_display_t callback, void *user);
void MMI_SetDisplay(int flag);

// -1 while the display is off; 0 without a callback; otherwise the callback's result.
int mmi_menu_display(menu_t *menu);
int mmi_enq_display(mmiEnq_t *enquiry, u8 *answer);
int mmi_close_display(int keep);

// Answers: 0 sent; -1 no session (choice), answ_id above 1 (input), or the proxy's queue stayed
// full for a second and the answer was dropped (both); -4 no session (input). They never wait
// longer than that second: the user interface calls them from its thread.
int mmi_enter_choice(int choice);
int mmi_enter_input(int answId, const char *text, int length);
int cimmi_close_session(void);
// enter_menu to the stick over the command channel.
int enterDongleMainMenu(void);
int send_apdu_body(u32 tag, const u8 *body, u32 length);

int mmi_init(void);
int mmi_on_message(const xmsg_t *msg);
// Parses a menu_last (list 0) or list_last (list 1) body and shows it.
void on_menu_last(const u8 *body, u32 length, int list);
int CustomiseChangedText(const char *text, int length, char *out, int *capacity);
void free_menu(menu_t *menu);

#ifdef __cplusplus
}
static_assert(sizeof(menu_t) == 4152, "menu_t is 4152 bytes");
static_assert(offsetof(menu_t, itemCount) == 48 && offsetof(menu_t, items) == 56, "menu_t layout");
static_assert(sizeof(mmiEnq_t) == 24 && offsetof(mmiEnq_t, text) == 8 && offsetof(mmiEnq_t, textLength) == 16,
              "mmiEnq_t layout");
#endif
