#pragma once
// The copy of a file whose content is known before it is read (a signed
// package's): its main stream only, without its attributes, never read more
// than one byte past the expected size, hashed as it is written. The new file
// stays open and held by this launcher alone, so what later takes the
// destination's name is what was hashed.

#include "framework/CString.h"
#include "system/Handle.h"
#include "update/copy/CopyProgress.h"
#include "update/copy/CopyReport.h"
#include "update/copy/FileArrival.h"

struct CheckedCopy {
    CopyFailure failure = CopyFailure::None; // None: copy holds the expected content
    unsigned long error = 0;                 // of a System failure
    CHandle copy;                            // open with DELETE access while None
};

// Creates copyPath, which must not exist, as a copy of source. A copy that
// does not hold the expected content is removed again.
CheckedCopy CopyExpectedContent(const CString& source, const CString& copyPath,
                                const FileContent& expected, CopyProgress* progress);
