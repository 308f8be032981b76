#pragma once
// The resource manager (0x00010041: profile enquiry, reply and change; the module's resources go
// into the proxy's resource table) and application information (0x00020041: the module's
// application and the enter-menu request). Handlers of the application proxy, run on its task.

#include "ci_itc.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RM_MAX_SESSIONS 128
#define AI_MAX_SESSIONS 8

int rm_init(void);
int rm_on_message(const xmsg_t *msg);

int ai_init(void);
int ai_on_message(const xmsg_t *msg);
// Sends enter_menu on the session of the index-th application with information (from 0, in table
// order). Returns the index when sent, otherwise the number of such applications minus one.
int ai_enter_menu(int appIndex);
// The applications with information (what ai_enter_menu can reach); any thread.
int ai_application_count(void);
// ai_enter_menu(0); the MMI resource's enter-menu hook.
int cimmi_enter_menu_event(void);
void ai_on_application_information_changed(void);
int ai_on_application_information_display(void);

#ifdef __cplusplus
}
#endif
