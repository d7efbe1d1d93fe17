#pragma once
// The text-file classes: a mapped file (cFileView), a line reader (cStringBuffer) and the two
// together (cStringFile).
#include "FileView.h"
#include "StringBuffer.h"
#include "StringFile.h"
