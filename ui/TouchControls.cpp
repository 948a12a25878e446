#include "ui/TouchControls.h"

CTouchControls::CTouchControls() = default;
CTouchControls::~CTouchControls() = default;

void CTouchControls::Create() {}
void CTouchControls::UpdateHold() {}
void CTouchControls::OnTouchEvent(const SInputEvent&) {}
void CTouchControls::RenderCallback(void*) {}
bool CTouchControls::IsEditorOpen() const { return false; }
void CTouchControls::CloseEditor(bool) {}
void CTouchControls::ReleaseInstances() {}
