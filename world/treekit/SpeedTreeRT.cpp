#include "world/treekit/SpeedTreeRT.h"

// Placeholder bodies: the tree layer loads nothing yet.
struct STreeComputed {};
struct STreeDescription {};
struct CSpeedTreeRT::STransient {};

CSpeedTreeRT::CSpeedTreeRT() = default;
CSpeedTreeRT::~CSpeedTreeRT() = default;

bool CSpeedTreeRT::LoadTree(const uint8_t*, uint32_t) { return false; }
bool CSpeedTreeRT::LoadTree(const char*) { return false; }
bool CSpeedTreeRT::Compute(const float*, int32_t, bool) { return false; }
bool CSpeedTreeRT::IsComputed() const { return false; }
CSpeedTreeRT* CSpeedTreeRT::MakeInstance() { return nullptr; }
void CSpeedTreeRT::DeleteTransientData() {}
void CSpeedTreeRT::SetTreeSize(float fSize, float fVariance) { m_fSize = fSize; m_fSizeVariance = fVariance; m_bSizeSet = true; }
void CSpeedTreeRT::GetTreeSize(float& rfSize, float& rfVariance) const { rfSize = m_fSize; rfVariance = m_fSizeVariance; }
void CSpeedTreeRT::SetBranchLightingMethod(ELightingMethod e) { m_eBranchLighting = e; }
void CSpeedTreeRT::SetLeafLightingMethod(ELightingMethod e) { m_eLeafLighting = e; }
void CSpeedTreeRT::SetFrondLightingMethod(ELightingMethod e) { m_eFrondLighting = e; }
void CSpeedTreeRT::SetBranchWindMethod(EWindMethod e) { m_eBranchWind = e; }
void CSpeedTreeRT::SetLeafWindMethod(EWindMethod e) { m_eLeafWind = e; }
void CSpeedTreeRT::SetFrondWindMethod(EWindMethod e) { m_eFrondWind = e; }
void CSpeedTreeRT::SetNumLeafRockingGroups(int i) { m_iRockingGroups = i; }
void CSpeedTreeRT::GetBoundingBox(float afBox[6]) const { for (int i = 0; i < 6; ++i) afBox[i] = 0.0f; }
const CSpeedTreeRT::SMaterial& CSpeedTreeRT::GetBranchMaterial() const { static SMaterial s; return s; }
const CSpeedTreeRT::SMaterial& CSpeedTreeRT::GetFrondMaterial() const { static SMaterial s; return s; }
const CSpeedTreeRT::SMaterial& CSpeedTreeRT::GetLeafMaterial() const { static SMaterial s; return s; }
void CSpeedTreeRT::GetTextures(STextures& rk) const { rk = STextures(); }
void CSpeedTreeRT::SetLodLimits(float n, float f) { m_fLodNear = n; m_fLodFar = f; }
void CSpeedTreeRT::GetLodLimits(float& n, float& f) const { n = m_fLodNear; f = m_fLodFar; }
void CSpeedTreeRT::SetLodLevel(float f) { m_fLodLevel = f; }
void CSpeedTreeRT::ComputeLodLevel() {}
int CSpeedTreeRT::GetNumBranchLodLevels() const { return 0; }
int CSpeedTreeRT::GetNumFrondLodLevels() const { return 0; }
int CSpeedTreeRT::GetNumLeafLodLevels() const { return 0; }
void CSpeedTreeRT::GetGeometry(SGeometry&, uint32_t, int, int, int) {}
void CSpeedTreeRT::SetTreePosition(float x, float y, float z) { m_afPosition[0] = x; m_afPosition[1] = y; m_afPosition[2] = z; }
float CSpeedTreeRT::SetWindStrength(float f, float, float) { m_fWindStrength = f; return 0.0f; }
void CSpeedTreeRT::SetLocalMatrices(unsigned int s, unsigned int n) { m_uiMatrixStart = s; m_uiMatrixSpan = n; }
void CSpeedTreeRT::GetLocalMatrices(unsigned int& s, unsigned int& n) const { s = m_uiMatrixStart; n = m_uiMatrixSpan; }
int CSpeedTreeRT::GetCollisionObjectCount() const { return 0; }
bool CSpeedTreeRT::GetCollisionObject(int, ECollisionObjectType& e, float p[3], float d[3]) const { e = CO_SPHERE; for (int i = 0; i < 3; ++i) p[i] = d[i] = 0.0f; return false; }
void CSpeedTreeRT::SetCamera(const float*, const float*) {}
void CSpeedTreeRT::GetCamera(float p[3], float d[3]) { for (int i = 0; i < 3; ++i) p[i] = d[i] = 0.0f; }
void CSpeedTreeRT::SetTime(float) {}
float CSpeedTreeRT::GetTime() { return 0.0f; }
void CSpeedTreeRT::SetNumWindMatrices(int) {}
int CSpeedTreeRT::GetNumWindMatrices() { return 1; }
bool CSpeedTreeRT::SetLightAttributes(unsigned int, const float*) { return false; }
bool CSpeedTreeRT::GetLightAttributes(unsigned int, float*) { return false; }
void CSpeedTreeRT::SetTextureFlip(bool) {}
bool CSpeedTreeRT::GetTextureFlip() { return false; }
void CSpeedTreeRT::SetCameraFacingLeaves(bool) {}
bool CSpeedTreeRT::GetCameraFacingLeaves() { return false; }
const char* CSpeedTreeRT::GetCurrentError() { return ""; }
void CSpeedTreeRT::ResetProcessSettings() {}
void CSpeedTreeRT::__FillIndexed(SGeometry::SIndexed&, int, int, float) {}
void CSpeedTreeRT::__FillLeaves(SGeometry::SLeaf&, int, float) {}
void CSpeedTreeRT::__FillBillboard(SGeometry::SBillboard&, int, float) const {}
void CSpeedTreeRT::__WindAt(const float*, unsigned int, float*) const {}
