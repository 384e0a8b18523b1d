// The shapes of a worksheet (its drawing's objects, a group counting once)
// and one shape: its aspect lock, size and place in points.
#include <cmath>

#include "excelapp/excel_server.h"
#include "excelapp/server_object.h"
#include "model/drawing/drawing_part.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"

namespace cf::excelapp {

namespace {

// Lets an automation client reach the objects on a sheet's drawing and lock, resize or move them.
// The collection turns a 1-based number into an anchor of the drawing and hands out a shape bound
// to that anchor. Each request to a shape first looks the anchor up again to get its current
// index, and is refused when it is no longer found. Size and position changes read the whole place
// in EMU, alter a local copy and write it back in one call.
extern const DispatchInterface kShapesInterface;
// Declared ahead of the classes because each class takes its interface as a template argument,
// while the member table behind that interface needs the finished class.
extern const DispatchInterface kShapeInterface;

constexpr char16_t kGone[] = u"The shape is gone";
// An inch is 914400 EMU and 72 points, so a point is 914400 / 72 = 12700 EMU.
constexpr double kEmuPerPoint = 12700.0;

// Rounds to the nearest unit, so 1.5 points give 19050. Callers test for a finite number first, as
// NaN or infinity has no integer result.
int64_t Emu(double points) { return static_cast<int64_t>(std::llround(points * kEmuPerPoint)); }

class CShapes : public ServerObject<kShapesInterface>, public SheetHandle {
 public:
  CShapes(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet)
      : ServerObject(std::move(app)), SheetHandle(std::move(book), sheet) {}

  HRESULT get_Count(LONG* out) {
    if (!Live()) return Refuse(u"The worksheet is gone");
    *out = m_sheet->GetObjectCount();
    return S_OK;
  }
  // By 1-based number.
  HRESULT Item(VARIANT index, IDispatch** out) {
    if (!Live()) return Refuse(u"The worksheet is gone");
    LONG number = 0;
    std::u16string name;
    // ReadIndex also accepts text, but shapes are found by number here, so a non-empty name counts
    // as a wrong type.
    if (!ReadIndex(index, number, name) || !name.empty()) return DISP_E_TYPEMISMATCH;
    const CXlsxDrawing* drawing = m_sheet->GetDrawing();
    // A sheet without a drawing ends up with a null anchor too, and so answers a bad index just as
    // a missing number does.
    const CT_twoCellAnchor* anchor = drawing ? drawing->GetAnchor(number - 1) : nullptr;
    if (!anchor) return DISP_E_BADINDEX;
    // The shape gets the anchor and not the number, so it keeps to the same object when the
    // numbering changes.
    return Give(NewShape(m_app, m_book, m_sheet, anchor), out);
  }

 private:
};

constexpr DispatchParam kItemParams[] = {{u"Index", VT_VARIANT}};
// Item is listed as a method and as a property under id 0, the default member in automation, so
// both ways of calling it reach the same code.
constexpr DispatchMember kShapesMembers[] = {
    DispGet<&CShapes::get_Count>(u"Count", 1),
    DispMethod<&CShapes::Item>(u"Item", 0, kItemParams),
    DispGet<&CShapes::Item>(u"Item", 0, kItemParams),
};
constinit const DispatchInterface kShapesInterface{u"Shapes", kShapesIid, kShapesMembers, false};

class CShape : public ServerObject<kShapeInterface>, public SheetHandle {
 public:
  CShape(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet,
         const CT_twoCellAnchor* anchor)
      : ServerObject(std::move(app)),
        SheetHandle(std::move(book), sheet),
        m_anchor(anchor) {}

  HRESULT get_LockAspectRatio(SHORT* out) {
    const int index = Index();
    if (index < 0) return Refuse(kGone);
    *out = m_sheet->GetObjectAspectLocked(index) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_LockAspectRatio(SHORT on) {
    const int index = Index();
    if (index < 0) return Refuse(kGone);
    // Any non-zero value asks for the lock, so both VARIANT_TRUE (-1) and a plain 1 turn it on.
    if (!m_sheet->SetObjectAspectLocked(index, on != 0)) return Refuse(u"The shape has no aspect to lock");
    return S_OK;
  }
  HRESULT get_Height(float* out) { return GetSize(false, out); }
  HRESULT get_Width(float* out) { return GetSize(true, out); }
  // The top-left corner stays; while the aspect is locked the other side
  // follows.
  HRESULT put_Height(float points) { return PutSize(false, points); }
  HRESULT put_Width(float points) { return PutSize(true, points); }
  // Moves the shape right (down) by the points; it stops at the sheet's edge.
  HRESULT IncrementLeft(float points) { return Move(true, points); }
  HRESULT IncrementTop(float points) { return Move(false, points); }

 private:
  // The shape's place among the drawing's objects, -1 when it is gone.
  int Index() const {
    // Live() comes first because m_sheet may be used only while the sheet still exists.
    if (!Live() || !m_sheet->GetDrawing()) return -1;
    const CXlsxDrawing& drawing = *m_sheet->GetDrawing();
    for (int i = 0; i < drawing.GetAnchorCount(); ++i) {
      // The stored pointer is compared and not followed, so the search does not need the anchor to
      // exist still.
      if (drawing.GetAnchor(i) == m_anchor) return i;
    }
    return -1;
  }
  HRESULT GetSize(bool width, float* out) {
    const int index = Index();
    CXlsxSheetData::ObjectPlace place;
    if (index < 0 || !m_sheet->GetObjectPlace(index, kDigitWidth, place)) return Refuse(kGone);
    *out = static_cast<float>((width ? place.width : place.height) / kEmuPerPoint);
    return S_OK;
  }
  HRESULT PutSize(bool width, float points) {
    const int index = Index();
    CXlsxSheetData::ObjectPlace place;
    if (index < 0 || !m_sheet->GetObjectPlace(index, kDigitWidth, place)) return Refuse(kGone);
    // Checked before Emu() and before anything is written. A size of 0 is allowed.
    if (!std::isfinite(points) || points < 0) return Refuse(u"A size is a number of points, 0 or more");
    // Both are references into `place`, so assigning to them edits the copy that is written back
    // below.
    int64_t& side = width ? place.width : place.height;
    int64_t& other = width ? place.height : place.width;
    const int64_t wanted = Emu(points);
    // Scales by the old side, so it must run before `side` is overwritten; a side of 0 has no
    // ratio and leaves the other alone. A locked shape 200 points wide and 100 high, set to height
    // 50, has other = 2540000 * 635000 / 1270000 = 1270000, a width of 100 points.
    if (m_sheet->GetObjectAspectLocked(index) && side > 0)
      other = static_cast<int64_t>(std::llround(static_cast<double>(other) * wanted / side));
    side = wanted;
    if (!m_sheet->SetObjectPlace(index, kDigitWidth, place)) return Refuse(u"The shape would leave the sheet");
    return S_OK;
  }
  HRESULT Move(bool horizontal, float points) {
    const int index = Index();
    CXlsxSheetData::ObjectPlace place;
    if (index < 0 || !m_sheet->GetObjectPlace(index, kDigitWidth, place)) return Refuse(kGone);
    if (!std::isfinite(points)) return DISP_E_OVERFLOW;
    int64_t& at = horizontal ? place.left : place.top;
    // Stops at the left or top edge: a shape at 10 points moved by -15 gives 127000 - 190500,
    // which becomes 0. A place that does not fit at the far side is refused by the call below
    // instead.
    at = std::max<int64_t>(at + Emu(points), 0);
    if (!m_sheet->SetObjectPlace(index, kDigitWidth, place)) return Refuse(u"The shape would leave the sheet");
    return S_OK;
  }

  // Identifies the shape; Index() turns it into the number the sheet's methods take.
  const CT_twoCellAnchor* m_anchor;
};

constexpr DispatchParam kFlagParams[] = {{u"RHS", VT_BOOL}};
constexpr DispatchParam kPointParams[] = {{u"RHS", VT_R4}};
constexpr DispatchParam kIncrementParams[] = {{u"Increment", VT_R4}};
constexpr DispatchMember kShapeMembers[] = {
    DispGet<&CShape::get_LockAspectRatio>(u"LockAspectRatio", 1),
    DispPut<&CShape::put_LockAspectRatio>(u"LockAspectRatio", 1, kFlagParams),
    DispGet<&CShape::get_Height>(u"Height", 2),
    DispPut<&CShape::put_Height>(u"Height", 2, kPointParams),
    DispGet<&CShape::get_Width>(u"Width", 3),
    DispPut<&CShape::put_Width>(u"Width", 3, kPointParams),
    DispMethod<&CShape::IncrementLeft>(u"IncrementLeft", 4, kIncrementParams),
    DispMethod<&CShape::IncrementTop>(u"IncrementTop", 5, kIncrementParams),
};
constinit const DispatchInterface kShapeInterface{u"Shape", kShapeIid, kShapeMembers, false};

}  // namespace

IDispatch* NewShapes(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet) {
  return new CShapes(std::move(app), std::move(book), sheet);
}
IDispatch* NewShape(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet,
                    const CT_twoCellAnchor* anchor) {
  return new CShape(std::move(app), std::move(book), sheet, anchor);
}

}  // namespace cf::excelapp
