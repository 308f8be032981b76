#pragma once
// The USB link to the stick: finds it, opens it, watches it come and go (events 5, 6 and 7),
// carries the command channel and delivers the transport stream. Three plain threads: detection,
// command reader, transport-stream reader.
//
// The link calls the libusb 0.1 interface but does not link libusb itself: the program links the
// real library, the tests link the virtual stick.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UCAM_EP_CMD_OUT 0x01
#define UCAM_EP_CMD_IN 0x82
#define UCAM_EP_TS_IN 0x84

#define UCAM_TS_PACKET_SIZE 188
// One transport-stream read: 256 packets.
#define UCAM_TS_CHUNK_SIZE (256 * UCAM_TS_PACKET_SIZE)

// The stick's two vendor and product id pairs.
#define UCAM_VENDOR_ID_A 0x2F63
#define UCAM_PRODUCT_ID_A 0xFE01
#define UCAM_VENDOR_ID_B 0x2F63
#define UCAM_PRODUCT_ID_B 0xFE02

// Transport-stream chunk callback, on the transport-stream thread; the chunk is valid during the
// call only.
typedef void (*UCAM_NotifyCallback_t)(const void *chunk, u32 length);
// Stick-status callback: 1 present and open, 0 absent.
typedef void (*UCAM_StatusCallback_t)(u8 present);

// Starts the three threads; 0, or 1 while they already run.
int UCAM_Initialize(void);
void UCAM_RegisterNotifyCallback(UCAM_NotifyCallback_t callback);

// Bulk read from the command endpoint. *length: capacity in, bytes read out. Returns the count,
// -1 when no stick is open, a negative libusb code on error.
int CamUsbReadCmd(u8 *buffer, u32 *length, u32 timeoutMs);
// Bulk write to the command endpoint, with a zero-length packet behind a write whose length is a
// multiple of the endpoint's packet size. Returns the bytes written, -1 when no stick is open, or
// the first negative libusb code.
int CamUsbWriteCmd(const u8 *buffer, u32 length, u32 timeoutMs);

// Asks the detection thread to close the stick, announce it removed and find it again; 0.
int Ucam_Reset(void);
// Checks the stick now and announces a change; 1 present and open, else 0.
int UsbStick_NotifyStatus(void);
// Opens or closes the stick to match its presence; 1 present and open, else 0.
int UsbStick_CheckStatus(void);
// Rescans the buses; 1 when a device with one of the stick's id pairs is present.
int UsbStick_IsInsert(void);
void CamUsbStatusChanged(UCAM_StatusCallback_t callback);
// Stops the three threads and waits for them (program end). The stick stays open, so requests
// posted afterwards (standby) still reach it.
void UcamTask_Cancel(void);

// Open the stick and claim interface 0; send the hot-reset request on the open handle; release and
// close; close and clear the start-up reset flag. 0 on success, -1 otherwise.
int Ucam_Open(void);
int Ucam_HotReset(void);
int Ucam_Close(void);
int Ucam_DevDeinit(void);

#ifdef __cplusplus
}
#endif
