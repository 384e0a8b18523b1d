// A C++ host of the installed library: one page over new books, its cell
// read back, the report written. Prints what each step gave.
#include <cellforge.h>

#include <cstdio>
#include <string>

// Takes one handle through creation, page, cell and output, with the && chain stopping at the
// first call that fails. Once the handle exists, both ways out release it. The exit code tells the
// stages apart: 2 for usage, 1 before the output, 3 for the output itself.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: report_cpp OUT.xlsx\n");
    return 2;
  }
  CFHANDLE h = nullptr;
  if (CellforgeCreate(nullptr, &h) != 1) return 1;
  bool ok = CellforgeStartCreate(h, 2007) == 1 && CellforgePageBeginW(h, u"Rep", u"1") == 1 &&
            CellforgeCellW(h, u"B2", 0, 0) == 1 && CellforgePutValueStringW(h, u"x") == 1;
  // Zeroed, so that VariantClear gets an empty variant when the chain stopped before the read.
  CFVARIANT value{};
  ok = ok && CellforgeGetValue(h, &value) == 1 && value.vt == CF_VT_BSTR && std::u16string(value.bstrVal) == u"x";
  VariantClear(&value);
  ok = ok && CellforgePageEnd(h) == 1;
  if (!ok) {
    std::fprintf(stderr, "report_cpp: a step before the output failed with error %d\n", CellforgeGetErrorNo(h));
    CellforgeRelease(h);
    return 1;
  }
  const int written = CellforgeOutFile(h, argv[1], -1);
  // The call without a buffer gives the size to allocate; the second call fills it.
  std::string message(static_cast<size_t>(CellforgeGetErrorMessage(h, nullptr, 0)), '\0');
  CellforgeGetErrorMessage(h, message.data(), static_cast<int>(message.size()));
  if (written)
    std::printf("report_cpp: wrote %s\n", argv[1]);
  else
    std::printf("report_cpp: CellforgeOutFile failed with error %d: %s\n", CellforgeGetErrorNo(h), message.c_str());
  CellforgeRelease(h);
  return written ? 0 : 3;
}
