#pragma once
// The single-file release: the self-extracting program with the release distribution appended as a container.
//
//   [program] [payload] [trailer]              (a code signature, when there is one, follows the trailer)
//   payload: "QSPAYLD1", u32 member count, u32 table bytes, the table, then every member's bytes in table order
//   table entry: u64 size, 32-byte SHA-256 of the member, u16 name length (characters), the name (UTF-16LE)
//   trailer (96 bytes): u64 payload offset, u64 payload size, SHA-256 of the payload, SHA-256 of the program
//                       (with its header's check sum and signature entry as zeros), u32 format 1, u32 0,
//                       "QSSINGLE"
// All numbers little-endian. Names are relative paths with backslashes, as the distribution lays them out.
#include <windows.h>

constexpr char kPayloadMagic[8] = {'Q', 'S', 'P', 'A', 'Y', 'L', 'D', '1'};
constexpr char kTrailerMagic[8] = {'Q', 'S', 'S', 'I', 'N', 'G', 'L', 'E'};
constexpr DWORD kContainerFormat = 1;
constexpr DWORD kTrailerBytes = 96;
constexpr DWORD kPayloadHeaderBytes = 16;
constexpr DWORD kTableEntryFixedBytes = 8 + 32 + 2;

// Bounds of what a container may declare: a name beyond them is refused before anything is written.
constexpr DWORD kMaxMembers = 4096;
constexpr DWORD kMaxNameChars = 160;       // the whole relative path; the unpack folder comes in front of it
constexpr DWORD kMaxNameComponents = 12;
constexpr ULONGLONG kMaxMemberBytes = 256ull << 20;
constexpr ULONGLONG kMaxPayloadBytes = 1ull << 30;
constexpr DWORD kMaxTableBytes = kMaxMembers * (kTableEntryFixedBytes + 2 * kMaxNameChars);
// A code signature is aligned to 8 bytes: up to 7 zero bytes may lie between the trailer and it.
constexpr DWORD kMaxSignaturePadding = 7;
