#pragma once
// Inside the teletext side: the packet decoder and page store (main task), the renderer with its
// palette, glyphs and screen planes (OSD task), and page navigation with the page links (link
// task and the ST_teletext calls).
//
// Locks: module_teletext_access (page store) before module_screen_access (screen planes,
// st_teletext_lock.h), the only nesting. The link table, the back caption and the search title each have a lock of their
// own, taken alone and never while calling the host.

#include "st_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TTX_UNIT_SIZE 46
#define TTX_MAGAZINES 8
#define TTX_PAGES 100
#define TTX_PACKETS 32
#define TTX_STORED_ROWS 31  // slots read back: header and rows 1 to 30
#define TTX_COLUMNS 40
#define TTX_ROWS 24
#define TTX_LINE_HEIGHT 20
#define TTX_CELL_WIDTH 12
#define TTX_PAGE_WIDTH 492
#define TTX_PLANE_LINES (TTX_ROWS * TTX_LINE_HEIGHT)
#define TTX_PLANE_SIZE (TTX_PAGE_WIDTH * TTX_PLANE_LINES + 2048)
#define TTX_NO_PAGE 0xFF
#define TTX_FIRST_PAGE 100
#define TTX_LAST_PAGE 899

// Palette indices: colour number c (0 black .. 7 white) is 32 + c; index 0 is the background of
// boxes and cleared areas.
#define TTX_COLOUR(c) (32 + (c))
#define TTX_BLACK TTX_COLOUR(0)
#define TTX_BLUE TTX_COLOUR(4)
#define TTX_WHITE TTX_COLOUR(7)

// Font records the teletext renderer draws with.
#define TTX_FONT_ALPHA 4
#define TTX_FONT_MOSAIC 5
// OutText flags.
#define TTX_DOUBLE_HEIGHT 0x01

// The 256-entry RGBA palette shared by teletext and DVB subtitles.
extern u8 module_dataColorRGB[256 * 4];
// Fills the teletext palette (entries 0..255); sets 8 bits per pixel.
void module_teletextInitPaletter(void);
void ST_GetCurPalette(u8 **palette, u8 *bitsPerPixel);

// ---- Start ------------------------------------------------------------------------------------
// The locks, the screen planes, the page store and the glyphs; 0, or -1 when the planes cannot be
// had. A missing page store leaves the decoder on the one fallback page.
int module_teletextBuild(void);
// The renderer's part of it: the planes, the glyphs and the palette.
int module_teletextBuildRenderer(void);
// The three teletext stages of the frame's tasks.
void module_teletextMainStage(const u8 *block, u64 length);
void module_teletextOsdStage(const ST_TeletextOsdMsg_T *msg);
// The link task's round: 1 while a link is selected (it blinks), else 0 (the task then sleeps until
// a link is selected).
int module_showLinkStage(void);

// ---- Bytes ------------------------------------------------------------------------------------
// Hamming 8/4 of a byte as carried (first bit on air in the top bit): 4 data bits, 0xFF when a
// double error makes it uncorrectable.
u8 module_teletextHamming84(u8 raw);
// The 7-bit character of a byte as carried; a byte whose odd parity fails becomes a space.
u8 module_teletextInvChar(u8 raw);

// ---- Page store (main task writes, module_teletext_access) -------------------------------------
void teletextClearBuffer(void);
void module_teletextFillBuffer(u32 magazine, u32 page, u32 packet, const u8 *unit);
void module_teletextClearBufferHeader(u32 magazine, u32 page);
// Copies the valid slots 0..30 of a page to out (31 x 46 bytes) in packet order; *count is the
// number copied when the header is there, else 0; bit Y of *rowMask is set for each slot copied.
void module_teletextGetPage(u8 *out, u32 magazine, u32 page, u32 *count, u32 *rowMask);
void module_teletextSetRequestState(int on);
int module_teletextGetRequestState(void);

// VBI output hook: after every PES packet it receives {u64 count, 32 units} for field parity 1,
// then the same for field parity 0. While set, module_FillBox stays silent.
typedef void (*ST_VbiOutput_T)(const u8 *record, u64 length);
void teletextRegisterVBIOutput(ST_VbiOutput_T output);
void teletextCancelVBIOutput(void);
ST_VbiOutput_T teletextGetVBIOutput(void);

// ---- G0 maps ----------------------------------------------------------------------------------
// National option (C12 C13 C14, C12 the top bit) of a page header: selects the page map.
void module_runtimeteletextlanguagechange(u32 option);
// The same option bits of a subtitle page header select the subtitle map.
void module_runtimesubtitlelanguagechange(u32 option);

// ---- Renderer (OSD task) ----------------------------------------------------------------------
void module_teletextOpenOsd(int title);
void module_teletextCloseOsd(void);
void module_teletextClearScreen(void);
void module_teletextClearPlanes(void);
void module_teletextFillBox(const Rect_T *rect, u32 colourIndex);
// Draws glyphs of a font record; y = 0 (top row) goes straight to the host.
void module_teletextOutText(u32 font, u16 x, u16 y, const u8 *glyphs, u32 count, u32 fg, u32 bg, u32 flags);
void module_teletextOutKey(u32 font, u16 x, u16 y, const u8 *glyphs, u32 count, u32 fg, u32 bg, u32 flags);
// Glyph index of a code point in the alphanumeric font, 0 when it has none.
u8 module_teletextGlyphOf(u32 codePoint);
// Code point of an alphanumeric glyph, 0 for none.
u32 module_teletextCodePointOf(u8 glyph);
// The 20 rows of a glyph of a font record, leftmost pixel in bit 15.
const u16 *module_teletextGlyphRows(u32 font, u8 glyph);

// Search title: shown on the top row while the selected page is missing.
void module_teletextBuildSearchTitle(u32 page);
void module_teletextSetSearchState(int on);
void module_teletextShowSearchTitle(int show);

// Back caption of the teletext subtitle rows.
void module_teletextRefurbishCaption(void);

// A teletext subtitle row, drawn into RGBA through the palette: one picture per boxed run, with
// where it goes on the 720 x 576 display. A clear-only item (erase header) has no pixels.
typedef struct {
    const u8 *rgba;  // width x height x 4 bytes, NULL for a clear-only item
    u16 width;
    u16 height;
    u16 x;
    u16 y;
    u16 displayWidth;
    u16 displayHeight;
    i64 timeoutMs;
    u8 clearFirst;
} ST_TeletextRowPicture_T;
// Where subtitle row pictures go; the picture is valid only during the call. Without a sink (NULL,
// the default) each goes as a PNG into the picture ring with PTS 0, shown at the next display tick.
typedef void (*ST_TeletextRowSink_T)(const ST_TeletextRowPicture_T *picture);
void module_teletextSetRowSink(ST_TeletextRowSink_T sink);
// At the close of teletext subtitles: drops the queued pictures, and the rows still being drawn
// for the closed object, so they do not show under the next one.
void module_teletextDropSubtitleRows(void);

// ---- Navigation and links ---------------------------------------------------------------------
void module_teletextSetPage(u32 page);
void module_teletextSetDefaultPage(void);
void teletextUpPage(void);
void teletextDownPage(void);
void teletextOriginalPage(void);
u32 closeCaptionGetPage(void);
void module_teletextFindNextLink(u16 x, u16 y, const u8 *glyphs, u32 count, u32 fg, u32 bg, u32 font, u32 flags);
void module_teletextEraseLink(const Rect_T *rect);
void module_teletextRefurbishLink(void);
void teletextDownLink(void);
void teletextUpLink(void);
void teletextOkLink(void);
// Valid links, as page numbers in table order (for the host's and the tests' eyes).
u32 module_teletextLinks(u32 *pages, u32 max);

#ifdef __cplusplus
}
#endif
