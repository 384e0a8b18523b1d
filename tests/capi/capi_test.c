/* The C API as a C host meets it: a plain C11 program over the shared
 * library. Each group is one CTest test (its name is the argument). Built
 * twice: against the test build of the library, whose fakes stand for the
 * printer and the join of the pages (CELLFORGE_TEST_FAKES), and against the
 * library as installed, where the groups that need them are left out. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "include/cellforge.h"
#ifdef CELLFORGE_TEST_FAKES
#include "tests/capi/capi_services.h"
#endif

/* Counts the failed checks of the whole run. A failed check only adds to it and the group goes on,
   so one early failure can bring on several later ones. The helper threads of BadHandles add to it
   too, which needs no lock because the main thread joins each of them before its next check. */
static int failures = 0;

/* Each argument is evaluated once, so a call with side effects can stand in either place. Both are
   cast to long long, which would cut 2.5 down to 2: values of type double are therefore compared
   with CHECK instead. */
#define CHECK_EQ(actual, expected)                                                                       \
  do {                                                                                                 \
    const long long a_ = (long long)(actual), e_ = (long long)(expected);                              \
    if (a_ != e_) {                                                                                    \
      fprintf(stderr, "%s:%d: %s gave %lld, expected %lld\n", __FILE__, __LINE__, #actual, a_, e_); \
      ++failures;                                                                                      \
    }                                                                                                  \
  } while (0)

/* For conditions that are not a comparison of two integers: pointers, doubles, strcmp. It prints
   the text of the condition, not the values, so a number worth seeing on failure belongs in
   CHECK_EQ. */
#define CHECK(condition)                                                          \
  do {                                                                            \
    if (!(condition)) {                                                           \
      fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                 \
    }                                                                             \
  } while (0)

/* A scratch folder of the run, and paths in it. */
static char scratch[256];
/* Eight static buffers are used in turn, so a returned path holds until the eighth call after it;
   a caller can keep one path while Template asks for another. The callers are in the groups that
   need the fakes, hence the unused attribute for the build without them. */
__attribute__((unused)) static const char *Path(const char *name) {
  static char paths[8][512];
  static int next = 0;
  char *p = paths[next++ % 8];
  snprintf(p, 512, "%s/%s", scratch, name);
  return p;
}

/* The caller owns the handle and must release it on the same thread. Making a control also moves
   the CfTest functions to the fakes of the new one, so counts of an earlier control have to be
   read before this is called. */
static CFHANDLE NewHandle(void) {
  CFHANDLE h = NULL;
  CHECK_EQ(CellforgeCreate(NULL, &h), 1);
  CHECK(h != NULL);
  return h;
}

/* The text of the current cell ("" for another kind of value). */
__attribute__((unused)) static const char *CellText(CFHANDLE h, const char *cell) {
  /* The answer lives in this one buffer until the next call, so compare or copy it first. */
  static char text[256];
  text[0] = 0;
  CFVARIANT v;
  memset(&v, 0, sizeof v);
  /* CellforgeCell makes the cell current and CellforgeGetValue reads the current cell, so this
     order matters, and the caller's current cell is changed. The text given on failure matches
     none of the expected ones, so the caller's strcmp fails as well. */
  if (CellforgeCell(h, cell, 0, 0) != 1 || CellforgeGetValue(h, &v) != 1) return "(not read)";
  if (v.vt == CF_VT_BSTR && v.bstrVal) {
    size_t n = 0;
    /* Each UTF-16 unit is narrowed to one char, which keeps ASCII text only; for other characters
       the tests look at bstrVal directly. The loop stops at 255 units to leave room for the
       terminator. */
    for (; v.bstrVal[n] && n + 1 < sizeof text; ++n) text[n] = (char)v.bstrVal[n];
    text[n] = 0;
  }
  /* Clearing frees the string, so it has to follow the copy. It must also set the type back to
     empty, so that the variant no longer claims a string that is gone. */
  CHECK_EQ(VariantClear(&v), 0);
  CHECK_EQ(v.vt, CF_VT_EMPTY);
  return text;
}

#ifdef CELLFORGE_TEST_FAKES

/* A template of one sheet "Sheet1" (A1 "Title", A5 "band", B5 1, A6 "end",
 * the template variable "**Total" in D9),
 * written as a one-page report over new books. */
static const char *Template(void) {
  /* The template is written once per process, at the first call; later calls only build its path
     again. Each run has its own scratch folder, so no template is left over from an earlier run. */
  static int written = 0;
  const char *path = Path("template.xlsx");
  if (written) return path;
  CFHANDLE h = NewHandle();
  CHECK_EQ(CellforgeStartCreate(h, 2007), 1);
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "1"), 1);
  CHECK_EQ(CellforgeCell(h, "A1", 0, 0), 1);
  CHECK_EQ(CellforgePutValueString(h, "Title"), 1);
  CHECK_EQ(CellforgeCell(h, "A5", 0, 0), 1);
  CHECK_EQ(CellforgePutValueString(h, "band"), 1);
  /* CellforgePos counts columns and rows from 0, column first: 1, 4 is B5. The two -1 leave out
     the second corner, so only this one cell is current. */
  CHECK_EQ(CellforgePos(h, 1, 4, -1, -1), 1);
  CHECK_EQ(CellforgePutValueLong(h, 1), 1);
  CHECK_EQ(CellforgeCell(h, "A6", 0, 0), 1);
  CHECK_EQ(CellforgePutValueString(h, "end"), 1);
  CHECK_EQ(CellforgeCell(h, "D9", 0, 0), 1);
  CHECK_EQ(CellforgePutValueString2(h, "**Total"), 1);
  CHECK_EQ(CellforgePageEnd(h), 1);
  CHECK_EQ(CellforgeOutFile(h, path, -1), 1);
  /* The file is complete once CellforgeOutFile has answered; the control that wrote it is released
     here, before another one opens the file as its template. */
  CHECK_EQ(CellforgeRelease(h), 1);
  written = 1;
  return path;
}

/* A control started from the template. */
static CFHANDLE Started(void) {
  /* The template comes first because its writer is a control too. Were it made after h, the CfTest
     functions would script the writer's fakes and not those of the control under test. */
  const char *templ = Template();
  CFHANDLE h = NewHandle();
  CHECK_EQ(CellforgePutFileName(h, templ), 1);
  CHECK_EQ(CellforgeStartFile(h), 1);
  return h;
}

/* The shortest whole run: create, start, begin a page, fill a cell, end the page, write, release.
   A second control then opens the result as its template, so the check covers what is in the file
   and not just the return codes. */
static void HappyPath(void) {
  const char *out = Path("happy.xlsx");
  CFHANDLE h = NULL;
  CHECK_EQ(CellforgeCreate(NULL, &h), 1);
  CHECK_EQ(CellforgeStartCreate(h, 2007), 1);
  CHECK_EQ(CellforgePageBegin(h, "Rep", "1"), 1);
  CHECK_EQ(CellforgeCell(h, "B2", 0, 0), 1);
  CHECK_EQ(CellforgePutValueString(h, "x"), 1);
  CHECK_EQ(CellforgePageEnd(h), 1);
  CHECK_EQ(CellforgeOutFile(h, out, -1), 1);
  CHECK_EQ(CellforgeGetErrorNo(h), 0);
  /* Even a single page goes through one run of the join. The count is read while h is still the
     control made last; after the NewHandle below it would be that of the reader's fake. */
  CHECK_EQ(CfTestJoinCount(), 1);
  CHECK_EQ(CellforgeRelease(h), 1);
  /* A released handle names nothing any more, so the second release answers 0 and must not touch
     the freed control. */
  CHECK_EQ(CellforgeRelease(h), 0);

  /* B2 read back from the written report, used as a template. */
  CFHANDLE r = NewHandle();
  CHECK_EQ(CellforgePutFileName(r, out), 1);
  CHECK_EQ(CellforgeStartFile(r), 1);
  CHECK_EQ(CellforgePageBegin(r, "Rep", "1"), 1);
  CHECK(strcmp(CellText(r, "B2"), "x") == 0);
  CHECK_EQ(CellforgeRelease(r), 1);
}

/* A page filled through the report-level, cell, format and drawing
 * functions, written and read back. */
static void ReportCalls(void) {
  CFHANDLE h = Started();
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "1"), 1);
  /* A variable that is found answers -1 and one that is not answers 0, so a host should test for
     nonzero rather than for 1. */
  CHECK_EQ(CellforgeVarCheck(h, "**Total"), -1);
  CHECK_EQ(CellforgeVarCheckW(h, u"**None"), 0);
  int x = 0, y = 0;
  /* Positions come back counted from 0, column in x and row in y: D9 is 3, 8. */
  CHECK_EQ(CellforgeGetVarNamePos(h, "**Total", &x, &y, 0), 1);
  CHECK_EQ(x, 3);
  CHECK_EQ(y, 8);
  CHECK_EQ(CellforgeGetMaxData(h, &x, &y, 0), 1);
  /* The last row of data is that of A6, index 5. The variable in D9, index 8, does not count as
     data. */
  CHECK_EQ(y, 5);
  /* Two rows go in at index 1, so what lies below moves down by two: the variable from row index 8
     to 10, that is D11, and "band" from A5 to A7. The read-back at the end relies on both. */
  CHECK_EQ(CellforgeRowInsert(h, 1, 2), 1);
  CHECK_EQ(CellforgeGetVarNamePosW(h, u"**Total", &x, &y, 0), 1);
  CHECK_EQ(y, 10);
  /* A variable's name serves as a cell address as well, so the formula below goes into D11, where
     the variable now stands. */
  CHECK_EQ(CellforgeCell(h, "**Total", 0, 0), 1);
  CFVARIANT answer;
  memset(&answer, 0, sizeof answer);
  answer.vt = CF_VT_R8;
  /* The caller hands over the result of the formula together with its text. It is this 3 that must
     be read from D11 as a double after the report has been written and opened again. */
  answer.dblVal = 3;
  CHECK_EQ(CellforgePutFunc(h, "=1+2", answer), 1);
  CHECK_EQ(CellforgeCell(h, "B2", 1, 0), 1); /* C2 */
  CHECK_EQ(CellforgePutValueStringW(h, u"右"), 1);
  CHECK_EQ(CellforgeAttrPutFontNameW(h, u"IPAGothic"), 1);
  CHECK_EQ(CellforgeAttrPutLineBottom(h, 1, 0), 1);
  CHECK_EQ(CellforgePutColWidth(h, 20), 1);
  CHECK(CellforgeGetColWidth(h) > 19 && CellforgeGetColWidth(h) < 21);
  CHECK_EQ(CellforgePutRowHeight(h, 30), 1);
  CHECK(CellforgeGetRowHeight(h) == 30);
  CHECK(CellforgeGetAttrNo(h) > 0);
  /* Columns 0 to 2 and rows 20 to 21, counted from 0, make the range A21:C22, on which the box and
     the joint below work. */
  CHECK_EQ(CellforgePos(h, 0, 20, 2, 21), 1);
  CHECK_EQ(CellforgeAttrPutBox(h, 1, 0, 0), 1);
  CHECK_EQ(CellforgeAttrPutJoint(h, 1), 1);
  /* A refused drawing call leaves the page usable: the error number is 34, and the calls after it
     still answer 1. */
  CHECK_EQ(CellforgeDrawingAddLine(h, 0, 0, 0, 0, 0, 100, 20), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgeDrawingAddLine(h, 1, -1, -1, -1, -1, -1, -1), 1);
  CHECK_EQ(CellforgeDrawingAddShape(h, 5, 0, 0, -1, -1, 40, 20), 1);
  CHECK_EQ(CellforgePageAttrMargin(h, -1, 20, 20, 20, 10, 10), 1);
  CHECK_EQ(CellforgePageAttrSize(h, 2, -1, 9), 1);
  CHECK_EQ(CellforgePageAttrFooterW(h, NULL, u"&P", NULL), 1);
  CHECK_EQ(CellforgePageEnd(h), 1);
  const char *out = Path("calls.xlsx");
  /* An empty output name is refused without ending the report, so the same page can still be
     written by the next call. */
  CHECK_EQ(CellforgeOutFileW(h, u"", -1), 0);
  CHECK_EQ(CellforgeOutFile(h, out, 2007), 1);
  CHECK_EQ(CellforgeRelease(h), 1);

  CFHANDLE r = NewHandle();
  /* A null name is accepted at this point. The real name replaces it before CellforgeStartFile,
     the step that opens the template. */
  CHECK_EQ(CellforgePutFileNameW(r, NULL), 1);
  CHECK_EQ(CellforgePutFileName(r, out), 1);
  CHECK_EQ(CellforgeStartFile(r), 1);
  CHECK_EQ(CellforgePageBegin(r, "Sheet1", "1"), 1);
  CHECK(strcmp(CellText(r, "A7"), "band") == 0); /* moved down two rows */
  CHECK_EQ(CellforgeCell(r, "C2", 0, 0), 1);
  CFVARIANT v;
  CHECK_EQ(CellforgeGetValue(r, &v), 1);
  CHECK(v.vt == CF_VT_BSTR && v.bstrVal[0] == u'右');
  /* The string belongs to the host, so it is freed before v is filled from the next cell; filling
     v again first would lose the only pointer to it. */
  VariantClear(&v);
  CHECK_EQ(CellforgeCell(r, "D11", 0, 0), 1);
  CHECK_EQ(CellforgeGetValue(r, &v), 1);
  CHECK(v.vt == CF_VT_R8 && v.dblVal == 3);
  VariantClear(&v);
  CHECK_EQ(CellforgeRelease(r), 1);
}

/* An error procedure that cancels every number. */
static void CF_CALL CancelEveryError(int32_t *error, intptr_t user) {
  *(int32_t *)user = *error;
  *error = 0;
}

/* The error numbers of the control's scenarios, as the host reads them. */
static void ErrorNumbers(void) {
  struct Case {
    const char *what;
    int (*call)(CFHANDLE h);
    int error;
  };
  CFHANDLE h = Started();
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "1"), 1);
  CHECK_EQ(CellforgeGetErrorNo(h), 0);
  CHECK_EQ(CellforgePageEnd(h), 1);

  /* A well-formed name that the template does not have gives 205. A name that is empty or null, or
     a page list that cannot be read, such as "1,x", gives 34. */
  CHECK_EQ(CellforgePageBegin(h, "NoSuch", "1"), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 205);
  CHECK_EQ(CellforgePageBegin(h, "", "1"), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgePageBegin(h, NULL, "1"), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "1,x"), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgeRelease(h), 1);

  /* Bands: steps out of order. */
  h = Started();
  /* Each step needs the one before it: a band needs an open page (204 without one), and the next
     band needs a started one (224). */
  CHECK_EQ(CellforgePageStart(h, 5, 2), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 204);
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "1"), 1);
  CHECK_EQ(CellforgePageNext(h, 1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 224);
  /* A first argument of 0 is refused with 34, and the refused call starts no band, so the valid
     call after it is still accepted. */
  CHECK_EQ(CellforgePageStart(h, 0, 2), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgePageStart(h, 5, 2), 1);
  /* Once a band has been started, the header can no longer be set and the call gives 225; set page
     attributes before CellforgePageStart. */
  CHECK_EQ(CellforgePageAttrHeader(h, "left", NULL, NULL), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 225);
  CHECK_EQ(CellforgePageNext(h, 65536), 1);
  CHECK_EQ(CellforgePageEnd(h), 1);

  /* Sheet names the page may not have. */
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "2"), 1);
  /* A colon is not allowed in a sheet name, and the second name has 34 characters where Excel
     allows 31. Neither refusal spoils the page, which then takes the Japanese name of three
     characters. */
  CHECK_EQ(CellforgePageName(h, "a:b"), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgePageName(h, "0123456789012345678901234567890123"), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgePageNameW(h, u"請求書"), 1);

  /* The default cell and out-of-range sizes. */
  CHECK_EQ(CellforgeOptionPutDefaultCell(h, "not a cell"), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 32);
  CHECK_EQ(CellforgeCell(h, "C3", 0, 0), 1);
  CHECK_EQ(CellforgeDrawingPutLineWeight(h, 1584.5), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgeDrawingPutFontPoint(h, 0.5), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  CHECK_EQ(CellforgeDrawingPutFontPoint(h, 10.5), 1);
  CHECK_EQ(CellforgeAttrPutFontPoint(h, 10.5), 1);
  CHECK_EQ(CellforgePageEnd(h), 1);

  /* An error procedure that sets the number to 0 turns a failure into success. */
  int32_t seen = 0;
  /* The address of seen travels as an integer and the procedure writes through it, so seen must
     stay alive until the procedure is taken away again. */
  CHECK_EQ(CellforgeSetOnErrorProc(h, CancelEveryError, (intptr_t)&seen), 1);
  /* The sheet is still missing and no page is opened for it: the procedure stores 205 in seen and
     sets the number to 0, and the call then answers 1. With the procedure removed, the same call
     answers 0 again. */
  CHECK_EQ(CellforgePageBegin(h, "NoSuch", "1"), 1);
  CHECK_EQ(seen, 205);
  CHECK_EQ(CellforgeSetOnErrorProc(h, NULL, 0), 1);
  CHECK_EQ(CellforgePageBegin(h, "NoSuch", "1"), 0);

  /* The embedded template: none. */
  CHECK_EQ(CellforgeStartEmbed(h, 0, NULL), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 201);
  CHECK_EQ(CellforgeRelease(h), 1);
}

/* A progress procedure that stops at its second step. */
static void CF_CALL StopAtSecondStep(int32_t kind, int32_t count, int32_t total, int32_t *stop, intptr_t user) {
  int *steps = (int *)user;
  ++*steps;
  /* The stop is asked for at the count of 2 exactly, and not at a later step. A test that uses the
     procedure for a second output must therefore set the counter back to 0 first. */
  if (*steps == 2) *stop = 1;
  (void)kind, (void)count, (void)total;
}

/* One control goes through every case, which works because a failed output keeps the finished
   pages: the two pages ended below are tried again as files, prints and previews. The scripted
   answers of the fakes last until changed, so the order of the steps matters. */
static void OutputNumbers(void) {
  CFHANDLE h = Started();
  /* The template is open but no page has been ended yet, so there is nothing to write: 207. The
     empty name below is refused with 34 in the same state. */
  CHECK_EQ(CellforgeOutFile(h, Path("none.xlsx"), -1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 207);
  CHECK_EQ(CellforgeOutFile(h, "", -1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  /* Two pages, which the fake join cannot join. */
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "1"), 1);
  CHECK_EQ(CellforgePageEnd(h), 1);
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "2"), 1);
  CHECK_EQ(CellforgePageEnd(h), 1);
  CHECK_EQ(CellforgePageTotalCount(h), 2);
  CHECK_EQ(CellforgeOutFile(h, Path("two.xlsx"), -1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 216);
  /* A stop during the join. */
  int steps = 0;
  CHECK_EQ(CellforgeSetOnProgressProc(h, StopAtSecondStep, (intptr_t)&steps), 1);
  /* The same two pages gave 216 without the procedure. Now the stop is seen before the join can
     fail, so the number is 214, and no file may be left at the target path. */
  CHECK_EQ(CellforgeOutFile(h, Path("stopped.xlsx"), -1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 214);
  CHECK_EQ(access(Path("stopped.xlsx"), F_OK), -1);

  /* Prints: the printer failing, a stop, no printer. */
  steps = 0;
  /* A stopped print has its own number, 218, while a stopped file output gave 214. */
  CHECK_EQ(CellforgeOutDoPrint(h, "Job", NULL, 1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 218);
  /* The procedure must go before the prints below, and in any case before steps goes out of scope,
     since the control holds its address. */
  CHECK_EQ(CellforgeSetOnProgressProc(h, NULL, 0), 1);
  CHECK_EQ(CellforgeOutDoPrint(h, "Job", "1-2", 1), 1);
  /* The print document's answer comes through as the error number unchanged. It stays scripted for
     later prints, so it is set back to 0 after the check. */
  CfTestPrintResult(222);
  CHECK_EQ(CellforgeOutDoPrint(h, "Job", NULL, 1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 222);
  CfTestPrintResult(0);
  CHECK_EQ(CellforgeOutDoPrintW(h, u"Job", u"2", -1), 1);
  /* Printing directly leaves this flag at 0. */
  CHECK_EQ(CellforgeOutGetIsPrint(h), 0);
  /* -1 is "not given" (the view's place), -2 is given as it is. */
  char call[80];
  CHECK_EQ(CellforgeOptionPutViewZoom(h, 80), 1);
  CHECK_EQ(CellforgeOutPreView(h, -1, -1, -1, -1), 1);
  CfTestLastViewCall(call, sizeof call);
  CHECK(strcmp(call, "ViewDialog 80 630,300 660x480") == 0);
  /* Each argument falls back on its own: -2 and 20 replace the place 630,300, while the two -1
     keep the size 660x480. Only -1 means "not given"; other negative numbers are real positions. */
  CHECK_EQ(CellforgeOutPreView(h, -2, 20, -1, -1), 1);
  CfTestLastViewCall(call, sizeof call);
  CHECK(strcmp(call, "ViewDialog 80 -2,20 660x480") == 0);
  /* The page list is checked before the print document is asked, so this call does not add to the
     print count below. */
  CHECK_EQ(CellforgeOutDoPrintW(h, NULL, u"1,x", -1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  /* With no printer the preview fails like the print, both with 213. */
  CfTestHasPrinter(0);
  CHECK_EQ(CellforgeOutDoPrint(h, NULL, NULL, 1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 213);
  CHECK_EQ(CellforgeOutPreView(h, -1, -1, -1, -1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 213);
  /* The four are the stopped print, pages 1-2, the print answered with 222, and page 2. The
     unreadable page list and the call without a printer end too early to be recorded as prints,
     and previews are recorded as ViewDialog. */
  CHECK_EQ(CfTestPrintCount(), 4);
  CHECK_EQ(CellforgeRelease(h), 1);
}

/* An error procedure that releases its own handle. */
static void CF_CALL ReleaseOwnHandle(int32_t *error, intptr_t user) {
  CFHANDLE *h = (CFHANDLE *)user;
  /* The control is released while one of its own calls is still running. From that moment its
     handle must answer 0 inside the procedure as well, which the two calls below check. */
  CHECK_EQ(CellforgeRelease(*h), 1);
  CHECK_EQ(CellforgeRelease(*h), 0);
  CHECK_EQ(CellforgeGetErrorNo(*h), 0);
  (void)error;
}

static void Callbacks(void) {
  CFHANDLE h = Started();
  /* The address of h is passed, not its value, so the procedure reads the handle through it when
     it runs. */
  CHECK_EQ(CellforgeSetOnErrorProc(h, ReleaseOwnHandle, (intptr_t)&h), 1);
  /* The missing sheet calls the procedure, which releases the control, and the call must still
     come back with 0 without using what has been freed. The later calls on h then meet a dead
     handle. */
  CHECK_EQ(CellforgePageBegin(h, "NoSuch", "1"), 0);
  CHECK_EQ(CellforgePageEnd(h), 0);
  CHECK_EQ(CellforgeRelease(h), 0);
}

/* The lock held elsewhere: the steps that need it give 50 (after the wait). */
static void Lock(void) {
  /* A private base folder, so that no other test of the run meets the lock. */
  char runtime[300], lock[400];
  snprintf(runtime, sizeof runtime, "%s/runtime", scratch);
  CHECK_EQ(mkdir(runtime, 0700), 0);
  /* Set before the first control is made, so that the lock is looked for under the private folder
     from the start. */
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  snprintf(lock, sizeof lock, "%s/cellforge/Cellforge.lock", runtime);
  /* The start has to come before the open below: O_CREAT makes the lock file but not the cellforge
     folder around it, so the library must have made that folder by then. */
  CFHANDLE h = Started();
  const int fd = open(lock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  CHECK(fd >= 0);
  /* An flock belongs to the open file description, so this descriptor shuts out the library even
     within the same process. LOCK_NB makes the check fail at once instead of hanging if the start
     above had kept the lock. */
  CHECK_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  CHECK_EQ(CellforgeStartEmbed(h, 1, u"template"), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 50);
  /* The lock is given back before the release, so that the release cannot run into it. */
  flock(fd, LOCK_UN);
  close(fd);
  CHECK_EQ(CellforgeRelease(h), 1);
}

#endif /* CELLFORGE_TEST_FAKES */

/* Error texts: the size first, then a buffer of that size. */
static void ErrorTexts(void) {
  CFHANDLE h = NewHandle();
  /* Beginning a page on a control that was not started is an easy way to an error with a text.
     Which number it gives is left open; it only has to be nonzero. */
  CHECK_EQ(CellforgePageBegin(h, "Sheet1", "1"), 0);
  const int error = CellforgeGetErrorNo(h);
  CHECK(error != 0);
  /* With no buffer the call gives the size needed, terminator included, so an empty text would
     give 1. */
  const int n = CellforgeGetErrorMessage(h, NULL, 0);
  CHECK(n > 1);
  /* One byte more than the library is told about: the 'z' at index n shows whether it wrote past
     the end. */
  char *text = malloc((size_t)n + 1);
  memset(text, 'z', (size_t)n + 1);
  CHECK_EQ(CellforgeGetErrorMessage(h, text, n), n);
  CHECK_EQ(strlen(text), n - 1);
  CHECK_EQ(text[n], 'z');
  char *copy = strdup(text);
  memset(text, 'z', (size_t)n + 1);
  /* With a buffer one byte short, the call still gives the full size n and writes only a
     terminator, no shortened text. The 'z' left at index 1 shows that no part of the text was
     written. */
  CHECK_EQ(CellforgeGetErrorMessage(h, text, n - 1), n);
  CHECK_EQ(text[0], 0);
  CHECK_EQ(text[1], 'z');

  /* The W form counts UTF-16 units: as many as the text's characters here. */
  const int w = CellforgeGetErrorMessageW(h, NULL, 0);
  /* A character never takes more UTF-16 units than UTF-8 bytes, so w can be at most n. */
  CHECK(w > 1 && w <= n);
  char16_t *wide = malloc(sizeof(char16_t) * (size_t)w);
  CHECK_EQ(CellforgeGetErrorMessageW(h, wide, w), w);
  CHECK_EQ(wide[w - 1], 0);
  CHECK_EQ(CellforgeGetErrorMessageW(h, wide, w - 1), w);
  CHECK_EQ(wide[0], 0);

  /* A text with characters of two and three bytes: bytes in the A form. */
  CHECK_EQ(CellforgeOptionPutViewCaptionW(h, u"請求書 é"), 1);
  /* Three kanji of three bytes, a space, an é of two bytes and the terminator make 9 + 1 + 2 + 1 =
     13. In UTF-16 each of the five characters is one unit, which with the terminator makes 6. */
  CHECK_EQ(CellforgeOptionGetViewCaption(h, NULL, 0), 3 * 3 + 1 + 2 + 1);
  CHECK_EQ(CellforgeOptionGetViewCaptionW(h, NULL, 0), 6);
  char caption[16];
  CHECK_EQ(CellforgeOptionGetViewCaption(h, caption, sizeof caption), 13);
  CHECK(strcmp(caption, "請求書 é") == 0);
  CHECK_EQ(CellforgeOptionPutSaveName(h, "report.xlsx"), 1);
  CHECK_EQ(CellforgeOptionGetSaveName(h, caption, sizeof caption), 12);
  CHECK(strcmp(caption, "report.xlsx") == 0);
  /* The name has 11 characters and needs 12 bytes, so a capacity of 11 is one short. The call
     gives 12 again and leaves an empty string, the same rule as for error texts. */
  CHECK_EQ(CellforgeOptionGetSaveName(h, caption, 11), 12);
  CHECK_EQ(caption[0], 0);
  free(copy);
  free(wide);
  free(text);
  CHECK_EQ(CellforgeRelease(h), 1);
}

/* Flags, optional arguments and getters as the host sees them. */
static void Conventions(void) {
  CFHANDLE h = NewHandle();
  CHECK_EQ(CellforgeOptionPutExcelMode(h, 1), 1);
  CHECK_EQ(CellforgeOptionGetExcelMode(h), 1);
  /* The flag keeps only the low 16 bits: 65536 is 0x10000, whose low half is 0, so the call
     succeeds but the flag reads back as 0. A host must not take every nonzero int for true. */
  CHECK_EQ(CellforgeOptionPutExcelMode(h, 65536), 1);
  CHECK_EQ(CellforgeOptionGetExcelMode(h), 0);
  CHECK_EQ(CellforgeOptionPutPrintPropButton(h, -1), 1);
  CHECK_EQ(CellforgeOptionGetPrintPropButton(h), -1);
  CHECK_EQ(CellforgeOptionPutViewZoom(h, 75), 1);
  CHECK_EQ(CellforgeOptionGetViewZoom(h), 75);
  CHECK_EQ(CellforgePrinterPutCopies(h, 2), 1);
  /* From here to the page count no report has been started, and the calls must cope with that:
     nothing is found, nothing can be aborted, and sizes and counts are 0. */
  CHECK_EQ(CellforgeVarCheck(h, "Nothing"), 0);
  CHECK_EQ(CellforgeAbort(h), 0);
  /* Only nonzero is asked for, as the comparison gives 1 for any such answer. */
  CHECK_EQ(CellforgePutAttrNo(h, 1) != 0, 1);
  CHECK(CellforgeGetAttrNo(h) <= 0);
  CHECK(CellforgeGetColWidth(h) == 0.0);
  CHECK_EQ(CellforgePageTotalCount(h), 0);
  /* The add-in calls take no handle, so their error number is the return value itself and not
     something to fetch with CellforgeGetErrorNo. */
  CHECK_EQ(CellforgeAddInInstall("C:\\Program Files"), 50);
  CHECK_EQ(CellforgeAddInUnInstall(), 50);
  CHECK_EQ(CellforgeRelease(h), 1);
}

/* What a handle that names no control of this thread gives: 0 (or null)
 * from every export that takes a handle. The number of exports that did not. */
static CFVARIANT v0;
/* Places for the probes to write to; their contents are not looked at. */
static int buf_int;
static char buf[8];
/* The W getters count their capacity in units. The probes pass sizeof buf, which is 8, and that is
   the length of this array too, so keep the two lengths equal. */
static char16_t wbuf[8];
/* A PNG of one pixel. */
static const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
/* Each line adds 1 if its export answered anything but 0 or null. Pass only handles that must be
   dead here: a live one would be released by the first line, and the rest would then look right.
   An export added to the API that takes a handle needs a line of its own. */
static int ProbeAll(CFHANDLE h) {
  int n = 0;
  n += CellforgeRelease(h) != 0;
  n += CellforgeSetOnErrorProc(h, NULL, 0) != 0;
  n += CellforgeSetOnProgressProc(h, NULL, 0) != 0;
  n += CellforgeGetPicture(h) != NULL;
  n += CellforgeCell(h, "A1", 1, 1) != 0;
  n += CellforgeCellW(h, u"A1", 1, 1) != 0;
  n += CellforgePos(h, 1, 1, 1, 1) != 0;
  n += CellforgePutFileName(h, "A1") != 0;
  n += CellforgePutFileNameW(h, u"A1") != 0;
  /* Not even an error number is to be had from a bad handle, so a host sees just the 0 of the call
     itself. */
  n += CellforgeGetErrorNo(h) != 0;
  n += CellforgeGetErrorMessage(h, buf, (int)sizeof buf) != 0;
  n += CellforgeGetErrorMessageW(h, wbuf, (int)sizeof buf) != 0;
  n += CellforgeRowDelete(h, 1, 1) != 0;
  n += CellforgeTableRowDelete(h, 1, 1) != 0;
  n += CellforgeRowClear(h, 1, 1) != 0;
  n += CellforgeRowInsert(h, 1, 1) != 0;
  n += CellforgeTableRowInsert(h, 1, 1) != 0;
  n += CellforgeRowCopy(h, 1, 1) != 0;
  n += CellforgeRowPaste(h, 1) != 0;
  n += CellforgeColumnDelete(h, 1, 1) != 0;
  n += CellforgeColumnClear(h, 1, 1) != 0;
  n += CellforgeColumnInsert(h, 1, 1) != 0;
  n += CellforgeColumnCopy(h, 1, 1) != 0;
  n += CellforgeColumnPaste(h, 1) != 0;
  n += CellforgeGetMaxData(h, &buf_int, &buf_int, 1) != 0;
  n += CellforgeGetMaxArea(h, &buf_int, &buf_int, 1) != 0;
  n += CellforgeVarCheck(h, "A1") != 0;
  n += CellforgeVarCheckW(h, u"A1") != 0;
  n += CellforgeGetVarNamePos(h, "A1", &buf_int, &buf_int, 1) != 0;
  n += CellforgeGetVarNamePosW(h, u"A1", &buf_int, &buf_int, 1) != 0;
  n += CellforgeGetNamePos(h, "A1", &buf_int, &buf_int) != 0;
  n += CellforgeGetNamePosW(h, u"A1", &buf_int, &buf_int) != 0;
  n += CellforgeAbort(h) != 0;
  n += CellforgeStartFile(h) != 0;
  n += CellforgeStartEmbed(h, 0, u"A1") != 0;
  n += CellforgeStartCreate(h, 1) != 0;
  n += CellforgeOutCancel(h) != 0;
  n += CellforgeOutPreView(h, 1, 1, 1, 1) != 0;
  n += CellforgeOutFile(h, "A1", 1) != 0;
  n += CellforgeOutFileW(h, u"A1", 1) != 0;
  n += CellforgeOutDoPrint(h, "A1", "A1", 1) != 0;
  n += CellforgeOutDoPrintW(h, u"A1", u"A1", 1) != 0;
  n += CellforgeOutGetIsPrint(h) != 0;
  n += CellforgePageBegin(h, "A1", "A1") != 0;
  n += CellforgePageBeginW(h, u"A1", u"A1") != 0;
  n += CellforgePageEnd(h) != 0;
  n += CellforgePageTotalCount(h) != 0;
  n += CellforgePageName(h, "A1") != 0;
  n += CellforgePageNameW(h, u"A1") != 0;
  n += CellforgePageStart(h, 1, 1) != 0;
  n += CellforgePageNext(h, 1) != 0;
  n += CellforgePageAttrPutCenter(h, 1) != 0;
  n += CellforgePageAttrPutPageOrder(h, 1) != 0;
  n += CellforgePageAttrSize(h, 1, 1, 1) != 0;
  n += CellforgePageAttrSize2(h, 1, 1, "A1") != 0;
  n += CellforgePageAttrSize2W(h, 1, 1, u"A1") != 0;
  n += CellforgePageAttrSizeFree(h, 1.0, 1.0, "A1") != 0;
  n += CellforgePageAttrSizeFreeW(h, 1.0, 1.0, u"A1") != 0;
  n += CellforgePageAttrMargin(h, 1, 1, 1, 1, 1, 1) != 0;
  n += CellforgePageAttrHeader(h, "A1", "A1", "A1") != 0;
  n += CellforgePageAttrHeaderW(h, u"A1", u"A1", u"A1") != 0;
  n += CellforgePageAttrFooter(h, "A1", "A1", "A1") != 0;
  n += CellforgePageAttrFooterW(h, u"A1", u"A1", u"A1") != 0;
  n += CellforgePageAttrPrintArea(h, 1, 1, 1, 1) != 0;
  n += CellforgePageAttrPrintTitle(h, 1, 1, 1, 1) != 0;
  n += CellforgeOptionPutExcelMode(h, 1) != 0;
  n += CellforgeOptionGetExcelMode(h) != 0;
  n += CellforgeOptionPutDoubleMode(h, 1) != 0;
  n += CellforgeOptionGetDoubleMode(h) != 0;
  n += CellforgeOptionPutViewCaption(h, "A1") != 0;
  n += CellforgeOptionPutViewCaptionW(h, u"A1") != 0;
  n += CellforgeOptionGetViewCaption(h, buf, (int)sizeof buf) != 0;
  n += CellforgeOptionGetViewCaptionW(h, wbuf, (int)sizeof buf) != 0;
  n += CellforgeOptionPutViewSaveEnable(h, 1) != 0;
  n += CellforgeOptionGetViewSaveEnable(h) != 0;
  n += CellforgeOptionPutViewPrintEnable(h, 1) != 0;
  n += CellforgeOptionGetViewPrintEnable(h) != 0;
  n += CellforgeOptionPutSaveName(h, "A1") != 0;
  n += CellforgeOptionPutSaveNameW(h, u"A1") != 0;
  n += CellforgeOptionGetSaveName(h, buf, (int)sizeof buf) != 0;
  n += CellforgeOptionGetSaveNameW(h, wbuf, (int)sizeof buf) != 0;
  n += CellforgeOptionPutPrintType(h, 1) != 0;
  n += CellforgeOptionGetPrintType(h) != 0;
  n += CellforgeOptionPutViewMinimizeBox(h, 1) != 0;
  n += CellforgeOptionGetViewMinimizeBox(h) != 0;
  n += CellforgeOptionPutViewZoom(h, 1) != 0;
  n += CellforgeOptionGetViewZoom(h) != 0;
  n += CellforgeOptionPutViewPage(h, 1) != 0;
  n += CellforgeOptionGetViewPage(h) != 0;
  n += CellforgeOptionPutScaleMode(h, 1) != 0;
  n += CellforgeOptionGetScaleMode(h) != 0;
  n += CellforgeOptionPutDspInvalidArea(h, 1) != 0;
  n += CellforgeOptionGetDspInvalidArea(h) != 0;
  n += CellforgeOptionPutDspMarginArea(h, 1) != 0;
  n += CellforgeOptionGetDspMarginArea(h) != 0;
  n += CellforgeOptionPutProgressDialog(h, 1) != 0;
  n += CellforgeOptionGetProgressDialog(h) != 0;
  n += CellforgeOptionPutOverFit(h, 1) != 0;
  n += CellforgeOptionGetOverFit(h) != 0;
  n += CellforgeOptionSetPrinter(h, 1, "A1") != 0;
  n += CellforgeOptionSetPrinterW(h, 1, u"A1") != 0;
  n += CellforgeOptionPutKeyWord(h, "A1") != 0;
  n += CellforgeOptionPutKeyWordW(h, u"A1") != 0;
  n += CellforgeOptionPutViewSaveButtonHide(h, 1) != 0;
  n += CellforgeOptionGetViewSaveButtonHide(h) != 0;
  n += CellforgeOptionPutViewPrintButtonHide(h, 1) != 0;
  n += CellforgeOptionGetViewPrintButtonHide(h) != 0;
  n += CellforgeOptionPutViewPrevButtonHide(h, 1) != 0;
  n += CellforgeOptionGetViewPrevButtonHide(h) != 0;
  n += CellforgeOptionPutViewNextButtonHide(h, 1) != 0;
  n += CellforgeOptionGetViewNextButtonHide(h) != 0;
  n += CellforgeOptionPutViewZoomButtonHide(h, 1) != 0;
  n += CellforgeOptionGetViewZoomButtonHide(h) != 0;
  n += CellforgeOptionPutViewCloseButtonHide(h, 1) != 0;
  n += CellforgeOptionGetViewCloseButtonHide(h) != 0;
  n += CellforgeOptionPutDefaultSheet(h, 1) != 0;
  n += CellforgeOptionPutDefaultCell(h, "A1") != 0;
  n += CellforgeOptionPutDefaultCellW(h, u"A1") != 0;
  n += CellforgeOptionPutSaveMessage(h, "A1") != 0;
  n += CellforgeOptionPutSaveMessageW(h, u"A1") != 0;
  n += CellforgeOptionPutVarInsertMode(h, 1) != 0;
  n += CellforgeOptionPutCalcPage(h, 1) != 0;
  n += CellforgeOptionPutViewProgressCount(h, 1) != 0;
  n += CellforgeOptionPutPrintPropButton(h, 1) != 0;
  n += CellforgeOptionGetPrintPropButton(h) != 0;
  n += CellforgePrinterPutPrintQuality(h, 1) != 0;
  n += CellforgePrinterGetPrintQuality(h) != 0;
  n += CellforgePrinterPutColorMode(h, 1) != 0;
  n += CellforgePrinterGetColorMode(h) != 0;
  n += CellforgePrinterPutDuplex(h, 1) != 0;
  n += CellforgePrinterGetDuplex(h) != 0;
  n += CellforgePrinterPutCopies(h, 1) != 0;
  n += CellforgePutValueLong(h, 1) != 0;
  n += CellforgePutValueDouble(h, 1.0) != 0;
  n += CellforgePutValueString(h, "A1") != 0;
  n += CellforgePutValueStringW(h, u"A1") != 0;
  n += CellforgePutValueString2(h, "A1") != 0;
  n += CellforgePutValueString2W(h, u"A1") != 0;
  n += CellforgeGetValue(h, &v0) != 0;
  n += CellforgePutValue2(h, v0, 1) != 0;
  n += CellforgePutAttrNo(h, 1) != 0;
  n += CellforgeGetAttrNo(h) != 0;
  n += CellforgePutColWidth(h, 1.0) != 0;
  n += CellforgeGetColWidth(h) != 0.0;
  n += CellforgePutRowHeight(h, 1.0) != 0;
  n += CellforgeGetRowHeight(h) != 0.0;
  n += CellforgePutBreak(h, 1) != 0;
  n += CellforgePutFunc(h, "A1", v0) != 0;
  n += CellforgePutFuncW(h, u"A1", v0) != 0;
  n += CellforgeCellClear(h) != 0;
  n += CellforgeCellClear2(h, 1) != 0;
  n += CellforgeCellCopy(h, "A1") != 0;
  n += CellforgeCellCopyW(h, u"A1") != 0;
  n += CellforgeCellPaste(h) != 0;
  n += CellforgeAttrPutFormat(h, "A1") != 0;
  n += CellforgeAttrPutFormatW(h, u"A1") != 0;
  n += CellforgeAttrPutFontName(h, "A1") != 0;
  n += CellforgeAttrPutFontNameW(h, u"A1") != 0;
  n += CellforgeAttrPutFontPoint(h, 1.0) != 0;
  n += CellforgeAttrPutFontColor(h, 1) != 0;
  n += CellforgeAttrPutFontStyle(h, 1) != 0;
  n += CellforgeAttrPutFontULine(h, 1) != 0;
  n += CellforgeAttrPutLineTop(h, 1, 1) != 0;
  n += CellforgeAttrPutLineBottom(h, 1, 1) != 0;
  n += CellforgeAttrPutLineLeft(h, 1, 1) != 0;
  n += CellforgeAttrPutLineRight(h, 1, 1) != 0;
  n += CellforgeAttrPutLineLeftUp(h, 1, 1) != 0;
  n += CellforgeAttrPutLineRightUp(h, 1, 1) != 0;
  n += CellforgeAttrPutPattern(h, 1) != 0;
  n += CellforgeAttrPutForeColor(h, 1) != 0;
  n += CellforgeAttrPutBackColor(h, 1) != 0;
  n += CellforgeAttrPutPosHorz(h, 1) != 0;
  n += CellforgeAttrPutPosVert(h, 1) != 0;
  n += CellforgeAttrPutPosTurn(h, 1) != 0;
  n += CellforgeAttrPutOverReturn(h, 1) != 0;
  n += CellforgeAttrPutFit(h, 1) != 0;
  n += CellforgeAttrPutJoint(h, 1) != 0;
  n += CellforgeAttrPutBox(h, 1, 1, 1) != 0;
  /* The bytes are a real picture, so a 0 or null here comes from the handle and not from data that
     cannot be read. */
  n += CellforgeCanvasDraw(h, kPng, sizeof kPng, 1.0, 1.0, 1.0, 1.0, 1, 1, 1) != 0;
  n += CellforgeCanvasDraw2(h, kPng, sizeof kPng, 1.0, 1.0, 1.0, 1.0, 1, 1, 1) != NULL;
  n += CellforgeCanvasMoveTo(h, 1.0, 1.0, 1) != 0;
  n += CellforgeCanvasLineTo(h, 1.0, 1.0, 1, 1.0, 1, 1, 1) != 0;
  n += CellforgeCanvasFillColor(h, 1, 1) != 0;
  n += CellforgeCanvasFillPattern(h, 1, 1, 1) != 0;
  n += CellforgeCanvasFillTexture(h, 1) != 0;
  n += CellforgeCanvasFillGradation(h, 1, 1, 1) != 0;
  n += CellforgeCanvasTextOut(h, 1.0, 1.0, "A1", "A1", 1.0, 1, 1, 1) != 0;
  n += CellforgeCanvasTextOutW(h, 1.0, 1.0, u"A1", u"A1", 1.0, 1, 1, 1) != 0;
  n += CellforgeCanvasTextRect(h, 1.0, 1.0, 1.0, 1.0, 1, 1, 1, 1) != 0;
  n += CellforgeCanvasTextOut2(h, "A1", "A1", 1.0, 1, 1, 1) != 0;
  n += CellforgeCanvasTextOut2W(h, u"A1", u"A1", 1.0, 1, 1, 1) != 0;
  n += CellforgeCanvasShape(h, 1.0, 1.0, 1.0, 1.0, 1, 1, 1.0, 1, 1, 1, 1.0) != 0;
  n += CellforgeDrawingInit(h) != 0;
  n += CellforgeDrawingPutLineColor(h, 1) != 0;
  n += CellforgeDrawingPutLineWeight(h, 1.0) != 0;
  n += CellforgeDrawingPutLineStyle(h, 1) != 0;
  n += CellforgeDrawingPutArrowTypeS(h, 1) != 0;
  n += CellforgeDrawingPutArrowTypeE(h, 1) != 0;
  n += CellforgeDrawingPutFillColor(h, 1) != 0;
  n += CellforgeDrawingPutFontName(h, "A1") != 0;
  n += CellforgeDrawingPutFontNameW(h, u"A1") != 0;
  n += CellforgeDrawingPutFontPoint(h, 1.0) != 0;
  n += CellforgeDrawingPutFontColor(h, 1) != 0;
  n += CellforgeDrawingPutTextAnchor(h, 1) != 0;
  n += CellforgeDrawingPutTextVertical(h, 1) != 0;
  n += CellforgeDrawingPutTextAlign(h, 1) != 0;
  n += CellforgeDrawingPutFontStyle(h, 1) != 0;
  n += CellforgeDrawingPutFontULine(h, 1) != 0;
  n += CellforgeDrawingAddImage(h, "A1", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0) != 0;
  n += CellforgeDrawingAddImageW(h, u"A1", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0) != 0;
  n += CellforgeDrawingAddLine(h, 1, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0) != 0;
  n += CellforgeDrawingAddShape(h, 1, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0) != 0;
  n += CellforgeDrawingAddTextBox(h, 1, "A1", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0) != 0;
  n += CellforgeDrawingAddTextBoxW(h, 1, u"A1", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0) != 0;
  return n;
}

/* Runs on a thread of its own, so the control belongs to that thread. The handle goes back through
   the pointer, which the main thread reads only after the join. */
static void *MakeHandle(void *out) {
  CHECK_EQ(CellforgeCreate(NULL, (CFHANDLE *)out), 1);
  return NULL;
}
/* Runs on a thread that BadHandles starts after the maker's has been joined, with the handle
   itself as its argument. */
static void *ReleaseHandle(void *h) {
  CHECK_EQ(CellforgeRelease((CFHANDLE)h), 1);
  return NULL;
}

static void BadHandles(void) {
  CFHANDLE released = NewHandle();
  CHECK_EQ(CellforgeRelease(released), 1);
  CFHANDLE other = NewHandle();
  /* Null, a handle already released, two small made-up numbers, a live handle plus one, and the
     address of memory that holds no control. The library has to look such values up before it
     follows them as pointers, or the probes would crash. */
  const CFHANDLE made_up[] = {NULL, released, (CFHANDLE)(uintptr_t)1, (CFHANDLE)(uintptr_t)0x12345678,
                              (CFHANDLE)(uintptr_t)(((uintptr_t)other) + 1), (CFHANDLE)&buf_int};
  for (size_t i = 0; i < sizeof made_up / sizeof made_up[0]; ++i) {
    const int nonzero = ProbeAll(made_up[i]);
    if (nonzero != 0) fprintf(stderr, "handle %zu: %d exports gave nonzero\n", i, nonzero);
    CHECK_EQ(nonzero, 0);
  }
  CHECK(CellforgeGetPicture(released) == NULL);
  /* Here even the bytes are no picture; the bad handle alone must be enough for null. */
  CHECK(CellforgeCanvasDraw2(released, "x", 1, 0, 0, 0, 0, 0, 1, 1) == NULL);
  CHECK(CellforgeGetColWidth(NULL) == 0.0 && CellforgeGetRowHeight(released) == 0.0);
  CHECK_EQ(CellforgeRelease(other), 1);

  /* A handle of another thread: nothing here, and its own thread releases it. */
  CFHANDLE foreign = NULL;
  pthread_t thread;
  CHECK_EQ(pthread_create(&thread, NULL, MakeHandle, &foreign), 0);
  /* The join makes the handle written by the thread visible here, and is needed before foreign is
     read. */
  pthread_join(thread, NULL);
  CHECK(foreign != NULL);
  /* This control is alive, but every probe from this thread must give 0. That includes the
     release, which must leave it in place for the thread started below. */
  CHECK_EQ(ProbeAll(foreign), 0);
  CHECK_EQ(pthread_create(&thread, NULL, ReleaseHandle, foreign), 0);
  pthread_join(thread, NULL);
}

/* Pictures: made from bytes, slots per handle, references counted. */


static void Pictures(void) {
  /* Bytes that are no picture and a null pointer both give null rather than a picture that fails
     later. */
  CHECK(CellforgeOlePicture("not a picture", 13) == NULL);
  CHECK(CellforgeOlePicture(NULL, 0) == NULL);
  CFPICTURE p = CellforgeOlePicture(kPng, sizeof kPng);
  CHECK(p != NULL);
  CellforgeReleasePicture(p);
  CellforgeReleasePicture(p); /* gone: passed over */
  CellforgeReleasePicture(NULL);

  CFHANDLE h = NewHandle();
  CHECK(CellforgeGetPicture(h) == NULL);
  /* The draw puts the picture into the handle's slot and also gives the host a reference of its
     own, which the host must release. */
  CFPICTURE first = CellforgeCanvasDraw2(h, kPng, sizeof kPng, -1, -1, -1, -1, -1, 1, 1);
  CHECK(first != NULL);
  CHECK(CellforgeGetPicture(h) == first);
  /* A new draw takes the slot; the host still holds its reference to the first. */
  CellforgeCanvasDraw(h, kPng, sizeof kPng, 1, 1, 10, 10, 0, 1, 1);
  CFPICTURE second = CellforgeGetPicture(h);
  CHECK(second != NULL && second != first);
  /* The first release gives up the host's reference, the last one now that the slot holds another
     picture. The second meets a picture already gone and must be passed over. */
  CellforgeReleasePicture(first);
  CellforgeReleasePicture(first);
  /* Releasing the slot's picture clears the slot. */
  CellforgeReleasePicture(second);
  CHECK(CellforgeGetPicture(h) == NULL);
  /* Unreadable bytes fail the draw with 34, the number for a bad argument. */
  CHECK_EQ(CellforgeCanvasDraw(h, "bytes", 5, 0, 0, 0, 0, 0, 1, 1), 0);
  CHECK_EQ(CellforgeGetErrorNo(h), 34);
  /* A picture in the slot goes with its handle. */
  CellforgeCanvasDraw(h, kPng, sizeof kPng, 1, 1, 10, 10, 0, 1, 1);
  CFPICTURE third = CellforgeGetPicture(h);
  CHECK_EQ(CellforgeRelease(h), 1);
  /* The picture went with the handle, so this pointer is stale, and releasing it must do nothing.
     That works only if the library checks a picture against those it knows before touching it. */
  CellforgeReleasePicture(third);
}

/* Covers who frees what a host gets from CellforgeGetValue. The page is neither ended nor written,
   so the group needs no join and runs against the installed library too; the release at the end
   must cope with the open page. */
static void Frees(void) {
  CFVARIANT v;
  memset(&v, 0, sizeof v);
  /* An empty variant holds nothing to free and clears with 0, while a null pointer is reported
     with a nonzero answer. SysFreeString, which has no result, must accept null. */
  CHECK_EQ(VariantClear(&v), 0);
  CHECK(VariantClear(NULL) != 0);
  SysFreeString(NULL);
  CFHANDLE h = NewHandle();
  CHECK_EQ(CellforgeStartCreate(h, 2007), 1);
  CHECK_EQ(CellforgePageBeginW(h, u"Rep", u"1"), 1);
  CHECK_EQ(CellforgeCellW(h, u"A1", 0, 0), 1);
  CHECK_EQ(CellforgePutValueStringW(h, u"値"), 1);
  CHECK_EQ(CellforgeGetValue(h, &v), 1);
  CHECK_EQ(v.vt, CF_VT_BSTR);
  CHECK(v.bstrVal && v.bstrVal[0] == u'値' && v.bstrVal[1] == 0);
  /* The string is freed directly this time, and v still holds its old type and pointer. Do not
     call VariantClear on v before the next value is read into it, as that would free the string a
     second time. */
  SysFreeString(v.bstrVal);
  CHECK_EQ(CellforgeCell(h, "A2", 0, 0), 1);
  CHECK_EQ(CellforgePutValueDouble(h, 2.5), 1);
  CHECK_EQ(CellforgeGetValue(h, &v), 1);
  CHECK_EQ(v.vt, CF_VT_R8);
  CHECK(v.dblVal == 2.5);
  CFVARIANT n;
  memset(&n, 0, sizeof n);
  n.vt = CF_VT_I4;
  n.lVal = 7;
  CHECK_EQ(CellforgePutValue2(h, n, 0), 1);
  CHECK_EQ(CellforgeGetValue(h, &v), 1);
  /* A 32-bit integer may come back as a double or as an integer; only the value 7 is fixed. */
  CHECK(v.vt == CF_VT_R8 ? v.dblVal == 7 : v.lVal == 7);
  CHECK_EQ(CellforgeRelease(h), 1);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: capi_tests GROUP\n");
    return 2;
  }
  /* mkdtemp replaces the six X in place, so scratch holds the real folder name afterwards. This
     has to happen before a group runs, since Path builds on it. */
  snprintf(scratch, sizeof scratch, "%s/capi-XXXXXX", getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  if (!mkdtemp(scratch)) {
    perror("capi_tests: scratch folder");
    return 2;
  }
  /* The names are the arguments CTest passes, so a new group needs a row here and a test of that
     name. The rows inside the #ifdef do not exist in the build for the installed library, where
     asking for one ends as an unknown group. */
  const struct {
    const char *name;
    void (*run)(void);
  } groups[] = {
#ifdef CELLFORGE_TEST_FAKES
      {"happy", HappyPath},        {"report", ReportCalls},  {"errors", ErrorNumbers}, {"output", OutputNumbers},
      {"callbacks", Callbacks},    {"lock", Lock},
#endif
      {"texts", ErrorTexts},       {"conventions", Conventions}, {"handles", BadHandles},
      {"pictures", Pictures},      {"frees", Frees},
  };
  int found = 0;
  for (size_t i = 0; i < sizeof groups / sizeof groups[0]; ++i) {
    if (strcmp(argv[1], groups[i].name) == 0) {
      groups[i].run();
      found = 1;
    }
  }
  char command[600];
  /* The single quotes keep a TMPDIR with spaces in it as one argument to the shell. A folder that
     cannot be removed is reported but does not fail the run. */
  snprintf(command, sizeof command, "rm -rf '%s'", scratch);
  if (system(command) != 0) fprintf(stderr, "capi_tests: %s was not removed\n", scratch);
  /* Checked only after the clean-up, so that a mistyped group leaves no folder behind. Its status
     2 keeps it apart from failed checks, which give 1. */
  if (!found) {
    fprintf(stderr, "capi_tests: no group %s\n", argv[1]);
    return 2;
  }
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  /* The count itself is not returned, because an exit status keeps only eight bits: 256 failures
     would look like 0. */
  return failures ? 1 : 0;
}
