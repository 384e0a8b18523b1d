// The headless progress dialog.
#include "host/headless_progress.h"

// Each step is recorded under m_lock and answered with the stop flag, and the readers copy under
// the same lock, so a record is not seen half written. Opening again resets neither the step count
// nor a stop request.
bool CHeadlessProgress::Open(std::u16string_view caption, void*) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_open = true;
  m_caption.assign(caption);
  return true;
}

void CHeadlessProgress::Close() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_open = false;
}

void CHeadlessProgress::ProgressStep(LONG kind, ProgressRecord& record) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Copied before stop is written below, so LastStep returns the record as the caller passed it,
  // without this step's answer.
  m_last = record;
  m_lastKind = kind;
  ++m_steps;
  record.stop = m_stop.load() ? 1 : 0;
}

ProgressRecord CHeadlessProgress::LastStep() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_last;
}

LONG CHeadlessProgress::LastKind() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_lastKind;
}

int CHeadlessProgress::Steps() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_steps;
}

bool CHeadlessProgress::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_open;
}

std::u16string CHeadlessProgress::Caption() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_caption;
}
