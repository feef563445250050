#pragma once
// The copy of a file whose content is known before it is read (a signed
// package's, or one its index names): its main stream only, without its
// attributes, never read more than one byte past the expected size, hashed
// as it is written. The new file stays open and held by this launcher alone,
// so what later takes the destination's name is what was hashed. The bytes
// come from a feed: the source file on the disk, or a download.

#include "framework/CString.h"
#include "system/Handle.h"
#include "update/copy/CopyProgress.h"
#include "update/copy/CopyReport.h"
#include "update/copy/FileArrival.h"

#include <windows.h>

// Takes the bytes a feed delivers, in order.
class ContentSink {
public:
    // False stops the feed; the copy has failed, for the sink's reason.
    virtual bool Write(const void* data, unsigned long size) = 0;

protected:
    ~ContentSink() = default;
};

// How a feed ended. A feed that delivered everything it had ends with None;
// whether that was the expected content is the copy's to judge.
struct FeedResult {
    CopyFailure failure = CopyFailure::None;
    unsigned long error = 0; // of a System failure
    CString detail;          // of a Download failure
    // The source will deliver nothing more for a while (a server that went
    // silent): no other copy from it is begun in this run.
    bool endsRun = false;
    bool timeKnown = false; // the source's last write time, given to the copy
    FILETIME written{};
};

class ContentFeed {
public:
    virtual ~ContentFeed() = default;
    // Delivers source's bytes to sink: never more than one byte past
    // expected.size, and a source of another size, known before, not at all
    // (NotAsSigned).
    virtual FeedResult Feed(const CString& source, const FileContent& expected,
                            ContentSink& sink) = 0;
};

// The source files on the disk, read shared with readers alone.
ContentFeed& DiskFeed();

struct CheckedCopy {
    CopyFailure failure = CopyFailure::None; // None: copy holds the expected content
    unsigned long error = 0;                 // of a System failure
    CString detail;                          // of a Download failure
    bool endsRun = false;                    // as the feed said
    CHandle copy;                            // open with DELETE access while None
};

// Creates copyPath, which must not exist, as a copy of source from feed. A
// copy that does not hold the expected content is removed again.
CheckedCopy CopyExpectedContent(ContentFeed& feed, const CString& source, const CString& copyPath,
                                const FileContent& expected, CopyProgress* progress);
