/* What the C API's tests script in the test build of the library: the
 * recording print document and the fake workbook automation stand in for a
 * display, a printer and the join of the pages. Each call scripts the fakes
 * of the control made last. */
#ifndef CELLFORGE_CAPI_SERVICES_H
#define CELLFORGE_CAPI_SERVICES_H

#include "include/cellforge.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The print answers `result` (0, 222, 223). */
CF_API void CfTestPrintResult(int result);
/* The print document finds a printer (1) or none (0). */
CF_API void CfTestHasPrinter(int has);
/* The print document's last call as it recorded it ("ViewDialog 80
 * 630,300 660x480"), into a buffer of `capacity` bytes. */
CF_API void CfTestLastViewCall(char *buffer, int capacity);
/* The number of prints and joins the fakes were asked for. */
CF_API int CfTestPrintCount(void);
CF_API int CfTestJoinCount(void);

#ifdef __cplusplus
}
#endif

#endif
