// PostScript raster output (format 9).
//
//   rioPostScriptOpen          refuses reading
//   rioPostScriptWriteHeader   comments, scale, the procedures n and l
//   rioPostScriptWriteLine     "length gap l" per run, then "n"
//   rioPostScriptWriteTrailer  "stroke showpage"
//
// One pixel is 0.24 point. Row i lies on the line y = rows - i; l moves
// right by the gap from the previous run's last pixel and draws right by
// the run's length, so a run (s, e) is drawn from s - 1 to e - 1. The
// program keeps no state of its own: the writer needs none either.
#include "raster/io/rio_postscript.h"

#include "platform/c_numbers.h"

#include <cstdio>

namespace {

// A line formatted in full or not at all; -8 when it goes out short.
template <class... Args>
int writeFormatted(RCB* rcb, const char* format, Args... args)
{
    char text[160];
    const int n = snprintfC(text, sizeof text, format, args...);
    if (n < 0 || n >= static_cast<int>(sizeof text))
        return RIO_EINTERNAL;
    return rioWriteStream(text, n, rcb->outStream) == n ? 0 : RIO_EIO;
}

int writePlain(RCB* rcb, const char* text, int& result)
{
    if (writeFormatted(rcb, "%s", text) != 0)
        result = RIO_EIO;
    return result;
}

} // namespace

int rioPostScriptOpen(RCB* rcb)
{
    return rioDeviceOpen(rcb, 9, 0, 0, nullptr);
}

int rioPostScriptWriteHeader(RCB* rcb)
{
    // A short plain line lets the header go on; a short formatted one ends it.
    int result = 0;
    writePlain(rcb, "%!PS-Adobe-2.0\n", result);
    writePlain(rcb, "%%Creator: QOV Pelcraft Kit\n", result);
    writePlain(rcb, "%%EndComments\n", result);
    int code = writeFormatted(rcb, "%%%% %d %d rows x cols\n", rcb->rows, rcb->columns);
    if (code == 0)
        code =
            writeFormatted(rcb, "%%%% %d %d x y\n", static_cast<int>(rioDeviceDPI(rcb->columnDPI)),
                           static_cast<int>(rioDeviceDPI(rcb->rowDPI)));
    if (code == 0)
        code = writeFormatted(rcb, "%%%% %d %d xe ye\n", rcb->nativeParam1, rcb->nativeParam2);
    if (code == 0) {
        writePlain(rcb, "0.24 0.24 scale\n", result);
        code = writeFormatted(rcb, "/y %d def\n", rcb->rows);
    }
    if (code == 0) {
        writePlain(rcb, "/n { stroke newpath /y y 1 sub def 0 y moveto } def\n", result);
        writePlain(rcb, "/l { 0 rmoveto 0 rlineto } def\n", result);
        code = writeFormatted(rcb, "%f %f translate\n", 75.0, 75.0);
    }
    if (code == 0)
        writePlain(rcb, "newpath 0 y moveto\n", result);
    if (code != 0)
        result = code;
    return rioSetStatus(rcb, result);
}

int rioPostScriptWriteLine(RCB* rcb)
{
    if (rcb->linesWritten >= RIO_POSTSCRIPT_MAX_ROWS) {
        if (rcb->warning == 0)
            rcb->warning = RIO_EROWS;
        return 0;
    }
    long previous = 0;
    for (const int32_t* run = rcb->sline; run[0] != -1; run += 2) {
        const long start = run[0], end = run[1];
        if (int code = writeFormatted(rcb, "%ld %ld l ", end - start, start - previous - 1))
            return rioSetStatus(rcb, code);
        previous = end - 1;
    }
    return rioSetStatus(rcb, writeFormatted(rcb, "%s", "n\n"));
}

static int postScriptTrailer(RCB* rcb)
{
    return rioSetStatus(rcb, writeFormatted(rcb, "%s", "stroke showpage\n"));
}

int rioPostScriptWriteTrailer(RCB* rcb)
{
    return rioDeviceFinish(rcb, rioPostScriptWriteHeader, postScriptTrailer);
}
