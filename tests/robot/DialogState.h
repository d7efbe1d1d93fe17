#pragma once
// The state of a dialog's controls as one line, for transcripts: works on dialogs of other processes.
#include <windows.h>

#include <string>

// For each visible child control with an id of its own, in z-order, joined with ";":
//   201=C:\Program Files\Tarvel\Quellsafe\     edits, statics, buttons: id=text, as the control holds it
//   1003[x]=I &accept the Agreement.           check boxes and radio buttons: [x], [ ] or [-]
//   1011{item1,item2}@1                        list and combo boxes: the items and the selected index
//   1!=&Next >                                 "!" after the id: the control is disabled
//   201(ltr)=C:\Program Files\                 an edit box reading left to right inside a mirrored dialog
// Texts keep their mnemonic "&" (so "Over&write" tells which letter it is); pictures show no text. An
// editable combo box adds "=" and its edit text after the selection.
std::wstring DescribeDialogState(HWND dialog);
// One control's entry in that form.
std::wstring DescribeControl(HWND control);
