#pragma once
// The host control resource (0x00200041): a module's tune request reaches the change-channel
// function the service lists register. The proxy's handler passes APDU copies to task "hc",
// which parses them and calls the function.

#include "ci_itc.h"
#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*CiHcChangeChannelFun_t)(u16 networkId, u16 originalNetworkId, u16 transportStreamId,
                                       u16 serviceId);

typedef struct {
    u32 cmd;  // HC_CMD_*
    u8 m_u8Slotnb;
    u8 pad;
    u16 m_u16Ssnb;
    u8 *apdu;    // a KS copy of the whole APDU, released by the task
    u32 length;  // the APDU's body length + 3
    u32 pad2;
} hc_msg_t;

#define HC_CMD_APDU 1
#define HC_CMD_CLOSE 2
// A session opened: it reaches the task behind what came before it, a close of an earlier
// session among them.
#define HC_CMD_OPEN 3

void CiHcSetChangeChannelFun(CiHcChangeChannelFun_t fun);
// 0 after the first start; 1 on any later call.
int hc_init(void);
int hc_on_message(const xmsg_t *msg);
// Copies the APDU (its head and body must lie within apduLength) and posts it to "hc".
void HcAPDURecv(u8 slot, u16 ssnb, const u8 *apdu, u32 apduLength);
void HcSessionCloseReq(u8 slot, u16 ssnb);

#ifdef __cplusplus
}
static_assert(sizeof(hc_msg_t) == 24, "hc_msg_t is the 24-byte KS message");
static_assert(offsetof(hc_msg_t, m_u16Ssnb) == 6 && offsetof(hc_msg_t, apdu) == 8 && offsetof(hc_msg_t, length) == 16,
              "hc_msg_t layout");
#endif
