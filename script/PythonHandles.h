#pragma once
// The one table of script-visible handles. Engine objects that scripts may name are registered
// here and the scripts get an integer made of kind, generation and slot; 0 means none. A handle
// whose slot was released, reused or belongs to another kind resolves to null, so a stale or
// forged number is refused instead of being taken for an address.
#include <cstdint>

enum EScriptHandleKind : uint8_t
{
	SCRIPT_HANDLE_NONE   = 0,
	SCRIPT_HANDLE_TEST   = 1,	// used by the tests until modules hand out objects
	SCRIPT_HANDLE_WINDOW = 2,
	SCRIPT_HANDLE_IMAGE  = 3,
	SCRIPT_HANDLE_TEXT   = 4,
	SCRIPT_HANDLE_RENDER_TARGET = 5,
	SCRIPT_HANDLE_TEXT_FILE = 6,	// a text file opened by app.OpenTextFile
	SCRIPT_HANDLE_IMAGE_RESOURCE = 7,	// an image resource (grpImage.GenerateFromHandle)
	SCRIPT_HANDLE_TEXT_BAR = 8,	// a GDI text bar of grp
	SCRIPT_HANDLE_KIND_COUNT,
};

// Bits 48..55 kind, 32..47 generation (never 0), 0..31 slot + 1: always below 2^56, so the
// value is a positive script integer.
uint64_t RegisterScriptHandle(EScriptHandleKind eKind, void* pvObject);	// 0 when pvObject is null or the kind is none
void*    ResolveScriptHandle(uint64_t qwHandle, EScriptHandleKind eKind);	// null for 0, stale, unknown or other kinds
bool     ReleaseScriptHandle(uint64_t qwHandle);	// false when it was not live
uint32_t GetLiveScriptHandleCount();
