/*
 * Parses grouped text into a tree of nodes and answers queries against one current node. A load
 * copies the bytes, splits them into lines and descends recursively, one call per group, with all
 * calls sharing a single line index. Nodes other than the root come from a pool shared by all
 * loaders; each loader records the ones it took and gives them back when destroyed. The walking
 * methods move the current node, and the getters read only that node's values. The cache at the
 * end owns the loaders it hands out.
 */
#include "base/TextFileLoader.h"
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/LogText.h"
#include "base/MappedFile.h"
#include "base/Pool.h"
#include "base/UldaPackManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
	// One pool for the nodes of every loader. It is never destroyed at exit, so loaders that
	// outlive other statics can still give their nodes back.
	CDynamicPool<CTextFileLoader::SGroupNode>& GetNodePool()
	{
		static auto* s_pkPool = new CDynamicPool<CTextFileLoader::SGroupNode>;
		return *s_pkPool;
	}

	// Owns the loaders that GetTextFileLoader returns; callers hold plain pointers into it.
	std::map<uint32_t, std::unique_ptr<CTextFileLoader>> s_kMap_pkCache;
	bool                                                 s_bCacheKeep = false;

	// Changes only A to Z, whatever the C locale. Stored names and looked-up names must agree byte
	// for byte, since only their CRCs are compared.
	void LowerInPlace(std::string& rstr)
	{
		for (char& c : rstr)
			if (c >= 'A' && c <= 'Z')
				c = static_cast<char>(c - 'A' + 'a');
	}

	uint32_t TextCRC(const std::string& c_rstr)
	{
		return GetCRC32(c_rstr.data(), c_rstr.size());
	}

	// The empty test matters because a token may have no characters.
	bool StartsWith(const std::string& c_rstr, char c)
	{
		return !c_rstr.empty() && c_rstr[0] == c;
	}
}

const TTokenVector* CTextFileLoader::SGroupNode::FindTokenVector(const char* c_szKey, size_t uKeyLen) const
{
	auto it = kMap_kTokenVector.find(GetCRC32(c_szKey, uKeyLen));
	return it == kMap_kTokenVector.end() ? nullptr : &it->second;
}

// The current node points at a member of this very object, so a loader cannot be copied bytewise
// or moved. The root is not a pool node and keeps name CRC 0.
CTextFileLoader::CTextFileLoader()
	: m_dwDataSize(0), m_dwcurLineIndex(0), m_pkCurrentNode(&m_kRootNode)
{
	m_kRootNode.strName = "global";
	m_kVec_pNode.reserve(128);
}

CTextFileLoader::~CTextFileLoader()
{
	__ReleaseGroupNodes();
}

bool CTextFileLoader::Load(const char* c_szFileName)
{
	// Cleared before anything can fail, so IsEmpty is true after a failed read even when an
	// earlier load had succeeded.
	m_strFileName.clear();
	if (!CUldaPackManager::IsInstance())
	{
		TraceError("CTextFileLoader::Load - no file source for %s", c_szFileName ? c_szFileName : "");
		return false;
	}

	// Must stay in scope until LoadFromMemory has made its own copy of the data.
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return false;
	return LoadFromMemory(c_szFileName, c_pvData, kFile.Size());
}

bool CTextFileLoader::LoadFromMemory(const char* c_szFileName, const void* c_pvData, uint32_t dwSize)
{
	if (!c_pvData)
		dwSize = 0;
	// The buffer only grows, so its size may exceed the current text; m_dwDataSize is the length
	// that counts.
	if (m_kVec_bData.size() < dwSize)
		m_kVec_bData.resize(dwSize);
	if (dwSize)
		std::memcpy(m_kVec_bData.data(), c_pvData, dwSize);
	m_dwDataSize = dwSize;

	m_strFileName    = c_szFileName ? c_szFileName : "";
	m_dwcurLineIndex = 0;
	m_kTextFileLoader.Bind(m_dwDataSize, m_kVec_bData.data());
	// Reading always adds to the root, wherever the current node stands, and the current node is
	// not moved. Groups and keys of an earlier load stay in the tree.
	return __LoadGroup(&m_kRootNode, 0);
}

// Reads lines into pkNode until its '}' line or the end of the text. The result is true only when
// the braces seen by this call balance: the root sees none of its own and ends at depth 0, a group
// goes to 1 and back to 0. The first '}' line always ends the call, so a second '{' in one group,
// or a stray '}' at the top, makes the load fail. Nodes added before a failure remain in the tree.
bool CTextFileLoader::__LoadGroup(SGroupNode* pkNode, uint32_t dwLevel)
{
	TTokenVector kTokens;
	int64_t        iDepth    = 0;	// "{" lines may outnumber any 32-bit count
	const uint32_t c_dwLines = m_kTextFileLoader.GetLineCount();

	for (; m_dwcurLineIndex < c_dwLines; ++m_dwcurLineIndex)
	{
		const int c_iSplit = m_kTextFileLoader.SplitLineQuoted(m_dwcurLineIndex, kTokens, " \t");
		if (c_iSplit == -1)
			continue;
		if (c_iSplit == -2)
		{
			TraceError("cannot find \" in %s:%lu", m_strFileName.c_str(), static_cast<unsigned long>(m_dwcurLineIndex));
			continue;
		}

		// A reference into kTokens, so the key is lower-cased in place and must not be moved away
		// while still needed.
		std::string& rstrKey = kTokens[0];
		LowerInPlace(rstrKey);

		if (StartsWith(rstrKey, '{'))
		{
			++iDepth;
			continue;
		}
		if (StartsWith(rstrKey, '}'))
		{
			--iDepth;
			return iDepth == 0;
		}

		if (rstrKey == "group" && kTokens.size() == 2)
		{
			// Bounds the recursion: the root is level 0, a group at level 255 is still read, and
			// one at level 256 is refused.
			if (dwLevel + 1 >= MAX_GROUP_DEPTH)
			{
				TraceError("CTextFileLoader::LoadGroup : groups nested too deeply (filename: %s line: %lu)",
				           m_strFileName.c_str(), static_cast<unsigned long>(m_dwcurLineIndex));
				return false;
			}
			SGroupNode* pkChild  = __NewGroupNode();
			pkChild->pParentNode = pkNode;
			std::string strName  = kTokens[1];
			LowerInPlace(strName);
			__SetGroupNodeName(pkChild, strName);
			// Linked before its content is read. Groups of the same name are all kept;
			// SetChildNode finds the first, SetChildNodeByIndex reaches the others.
			pkNode->kVec_pChildNode.push_back(pkChild);

			++m_dwcurLineIndex;
			if (!__LoadGroup(pkChild, dwLevel + 1))
				return false;
			if (m_dwcurLineIndex >= c_dwLines)
				break;
			continue;	// the loop steps past the group's '}' line
		}

		if (rstrKey == "list" && kTokens.size() == 2)
		{
			std::string strName = kTokens[1];
			LowerInPlace(strName);

			TTokenVector kValues;
			TTokenVector kItems;
			// Items of all lines join one flat vector: a line "a b" followed by "c" gives a, b, c.
			// Braces are not counted here, so the first '}' line ends the list.
			for (++m_dwcurLineIndex; m_dwcurLineIndex < c_dwLines; ++m_dwcurLineIndex)
			{
				if (!m_kTextFileLoader.SplitLine(m_dwcurLineIndex, kItems, " \t"))
					continue;
				if (StartsWith(kItems[0], '{'))
					continue;
				if (StartsWith(kItems[0], '}'))
					break;
				for (std::string& rstrItem : kItems)
					kValues.push_back(std::move(rstrItem));
			}
			// An empty list is stored too: GetTokenVector then succeeds with an empty vector,
			// while GetTokenString and the number getters return false.
			__SetGroupNodeTokens(pkNode, strName, std::move(kValues));
			if (m_dwcurLineIndex >= c_dwLines)
				break;
			continue;	// the loop steps past the list's '}' line
		}

		// A "group" or "list" line without exactly one name is no key line: it is skipped.
		if (rstrKey == "group" || rstrKey == "list")
			continue;

		if (kTokens.size() < 2)
		{
			TraceError("CTextFileLoader::LoadGroup : must have a value (filename: %s line: %d key: %s)",
			           m_strFileName.c_str(), static_cast<int>(m_dwcurLineIndex), QuoteOutsideText(rstrKey).c_str());
			// Within a group's braces the depth is 1, so a key without a value fails the whole
			// load; at the top level the depth is 0 and reading ends here with success.
			return iDepth == 0;
		}

		// Moves everything after the first token, leaving rstrKey intact for the call below: "pos
		// 1 2 3" stores 1, 2, 3 under pos.
		TTokenVector kValues(std::make_move_iterator(kTokens.begin() + 1), std::make_move_iterator(kTokens.end()));
		__SetGroupNodeTokens(pkNode, rstrKey, std::move(kValues));
	}
	return iDepth == 0;
}

void CTextFileLoader::SetTopNode()
{
	m_pkCurrentNode = &m_kRootNode;
}

// The name is hashed as given, so upper-case letters will not match the lower-cased node names. On
// failure the current node stays where it was.
bool CTextFileLoader::SetChildNode(const char* c_szName)
{
	if (!m_pkCurrentNode || !c_szName)
		return false;
	const uint32_t c_dwCRC = GetCRC32(c_szName, std::strlen(c_szName));
	for (SGroupNode* pkChild : m_pkCurrentNode->kVec_pChildNode)
	{
		if (pkChild->dwNameCRC == c_dwCRC)
		{
			m_pkCurrentNode = pkChild;
			return true;
		}
	}
	return false;
}

bool CTextFileLoader::SetChildNodeNumbered(const char* c_szName, uint32_t dwIndex)
{
	// Room for 32 characters and the terminator; snprintf cuts off what goes beyond.
	char szName[32 + 1];
	std::snprintf(szName, sizeof(szName), "%s%02u", c_szName ? c_szName : "", dwIndex);
	return SetChildNode(szName);
}

bool CTextFileLoader::SetChildNodeByIndex(uint32_t dwIndex)
{
	if (!m_pkCurrentNode || dwIndex >= m_pkCurrentNode->kVec_pChildNode.size())
		return false;
	m_pkCurrentNode = m_pkCurrentNode->kVec_pChildNode[dwIndex];
	return true;
}

bool CTextFileLoader::SetParentNode()
{
	if (!m_pkCurrentNode || !m_pkCurrentNode->pParentNode)
		return false;
	m_pkCurrentNode = m_pkCurrentNode->pParentNode;
	return true;
}

uint32_t CTextFileLoader::GetChildNodeCount() const
{
	return m_pkCurrentNode ? static_cast<uint32_t>(m_pkCurrentNode->kVec_pChildNode.size()) : 0;
}

bool CTextFileLoader::GetCurrentNodeName(std::string* pstrName) const
{
	if (!m_pkCurrentNode || m_pkCurrentNode == &m_kRootNode)
		return false;
	if (pstrName)
		*pstrName = m_pkCurrentNode->strName;
	return true;
}

// The pointer handed out refers to the node's own map entry, so it must not be used after the
// loader is destroyed. A null ppTokenVector just tests for the key.
bool CTextFileLoader::GetTokenVector(const std::string& c_rstrKey, const TTokenVector** ppTokenVector) const
{
	if (!m_pkCurrentNode)
		return false;
	const TTokenVector* c_pkVector = m_pkCurrentNode->FindTokenVector(c_rstrKey.data(), c_rstrKey.size());
	if (!c_pkVector)
		return false;
	if (ppTokenVector)
		*ppTokenVector = c_pkVector;
	return true;
}

bool CTextFileLoader::GetTokenString(const std::string& c_rstrKey, std::string* pstrValue) const
{
	const TTokenVector* c_pkVector = nullptr;
	if (!GetTokenVector(c_rstrKey, &c_pkVector) || c_pkVector->empty())
		return false;
	if (pstrValue)
		*pstrValue = c_pkVector->front();
	return true;
}

bool CTextFileLoader::GetTokenInteger(const std::string& c_rstrKey, int* piValue) const
{
	const TTokenVector* c_pkVector = nullptr;
	if (!GetTokenVector(c_rstrKey, &c_pkVector) || c_pkVector->empty())
		return false;
	// Parsed in 64 bits and then reduced to the low 32, so the full unsigned range survives:
	// "4294967295" becomes -1 here and GetTokenDoubleWord turns it back into 4294967295. Text
	// without a leading number gives 0 and still counts as success.
	if (piValue)
		*piValue = static_cast<int>(static_cast<uint32_t>(std::strtoll(c_pkVector->front().c_str(), nullptr, 10)));
	return true;
}

bool CTextFileLoader::GetTokenDoubleWord(const std::string& c_rstrKey, uint32_t* pdwValue) const
{
	int iValue = 0;
	if (!GetTokenInteger(c_rstrKey, &iValue))
		return false;
	if (pdwValue)
		*pdwValue = static_cast<uint32_t>(iValue);
	return true;
}

bool CTextFileLoader::GetTokenByte(const std::string& c_rstrKey, uint8_t* pbValue) const
{
	int iValue = 0;
	if (!GetTokenInteger(c_rstrKey, &iValue))
		return false;
	if (pbValue)
		*pbValue = static_cast<uint8_t>(iValue);
	return true;
}

bool CTextFileLoader::GetTokenFloat(const std::string& c_rstrKey, float* pfValue) const
{
	const TTokenVector* c_pkVector = nullptr;
	if (!GetTokenVector(c_rstrKey, &c_pkVector) || c_pkVector->empty())
		return false;
	if (pfValue)
		*pfValue = static_cast<float>(std::atof(c_pkVector->front().c_str()));
	return true;
}

// The count must match exactly, and it is checked before anything is written, so pfValues is
// either filled completely or left alone.
bool CTextFileLoader::__GetTokenFloats(const std::string& c_rstrKey, float* pfValues, size_t uCount) const
{
	const TTokenVector* c_pkVector = nullptr;
	if (!GetTokenVector(c_rstrKey, &c_pkVector) || c_pkVector->size() != uCount)
		return false;
	if (pfValues)
		for (size_t i = 0; i < uCount; ++i)
			pfValues[i] = static_cast<float>(std::atof((*c_pkVector)[i].c_str()));
	return true;
}

bool CTextFileLoader::GetTokenVector2(const std::string& c_rstrKey, float* pfValues) const
{
	return __GetTokenFloats(c_rstrKey, pfValues, 2);
}

bool CTextFileLoader::GetTokenVector3(const std::string& c_rstrKey, float* pfValues) const
{
	return __GetTokenFloats(c_rstrKey, pfValues, 3);
}

bool CTextFileLoader::GetTokenVector4(const std::string& c_rstrKey, float* pfValues) const
{
	return __GetTokenFloats(c_rstrKey, pfValues, 4);
}

bool CTextFileLoader::GetTokenPosition(const std::string& c_rstrKey, float* pfValues) const
{
	return __GetTokenFloats(c_rstrKey, pfValues, 3);
}

// The list entry made here is what returns the node to the pool later; the child vectors in the
// tree own nothing.
CTextFileLoader::SGroupNode* CTextFileLoader::__NewGroupNode()
{
	SGroupNode* pkNode = GetNodePool().Alloc();
	m_kVec_pNode.push_back(pkNode);
	return pkNode;
}

void CTextFileLoader::__ReleaseGroupNodes()
{
	CDynamicPool<SGroupNode>& rkPool = GetNodePool();
	for (SGroupNode* pkNode : m_kVec_pNode)
	{
		// Emptied before it goes back, so a pooled node holds no old values, name or links.
		pkNode->kMap_kTokenVector.clear();
		pkNode->kVec_pChildNode.clear();
		pkNode->strName.clear();
		pkNode->dwNameCRC   = 0;
		pkNode->pParentNode = nullptr;
		rkPool.Free(pkNode);
	}
	m_kVec_pNode.clear();
}

void CTextFileLoader::__SetGroupNodeName(SGroupNode* pkNode, const std::string& c_rstrName)
{
	pkNode->strName   = c_rstrName;
	pkNode->dwNameCRC = TextCRC(c_rstrName);
}

void CTextFileLoader::__SetGroupNodeTokens(SGroupNode* pkNode, const std::string& c_rstrKey, TTokenVector&& rkValues)
{
	// Keys and lists share this map, so a list and a key of the same name in one group also
	// compete, and the later one is dropped.
	pkNode->kMap_kTokenVector.emplace(TextCRC(c_rstrKey), std::move(rkValues));	// the first one wins
}

void CTextFileLoader::DestroyGroupNodePool()
{
	GetNodePool().Destroy();
}

// The returned pointer stays owned by the cache. With the keep flag off, the next request for the
// same name destroys that loader; with it on, callers share one loader, and each request puts its
// current node back at the root.
CTextFileLoader* GetTextFileLoader(const char* c_szFileName)
{
	const char*    c_szName = c_szFileName ? c_szFileName : "";
	const uint32_t c_dwKey  = GetCRC32(c_szName, std::strlen(c_szName));

	auto it = s_kMap_pkCache.find(c_dwKey);
	if (it != s_kMap_pkCache.end() && s_bCacheKeep)
	{
		it->second->SetTopNode();
		return it->second.get();
	}

	// Not cached, or cached without the keep flag: (re)load. The old loader goes first, so its
	// nodes return to the pool before the new load takes some.
	if (it != s_kMap_pkCache.end())
		it->second.reset();
	auto pkLoader = std::make_unique<CTextFileLoader>();
	pkLoader->Load(c_szName);	// a failed load is cached as an empty tree
	pkLoader->SetTopNode();
	CTextFileLoader* pkResult = pkLoader.get();
	s_kMap_pkCache[c_dwKey]   = std::move(pkLoader);
	return pkResult;
}

void ClearTextFileLoaderCache()
{
	// The loaders must go first, since their destructors give nodes back to the pool destroyed
	// next. Loaders created outside the cache must already be gone.
	s_kMap_pkCache.clear();
	CTextFileLoader::DestroyGroupNodePool();
}

void SetTextFileLoaderCacheKeep(bool bKeep)
{
	// Affects later requests only; loaders already cached are then reused without another load.
	s_bCacheKeep = bKeep;
}
