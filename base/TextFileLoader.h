#pragma once
// The group text loader: nested named groups ("group name" / "{" / ... / "}"), value lists
// ("list name" / "{" / items / "}") and key lines ("key value ..."), read into a tree the caller
// walks with a current node. Group names, list names and keys are lower-cased and looked up by
// their CRC-32; values keep their case. Main thread only.
#include "base/MemoryTextFileLoader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CTextFileLoader
{
public:
	struct SGroupNode
	{
		using TTokenVectorMap = std::map<uint32_t, TTokenVector>;

		uint32_t                 dwNameCRC   = 0;	// CRC-32 of the lower-cased name; 0 for the root
		std::string              strName;
		TTokenVectorMap          kMap_kTokenVector;
		SGroupNode*              pParentNode = nullptr;
		std::vector<SGroupNode*> kVec_pChildNode;

		const TTokenVector* FindTokenVector(const char* c_szKey, size_t uKeyLen) const;	// null when missing
	};

	// Returns to the parent group when it leaves its scope.
	class ChildNodeGuard
	{
	public:
		explicit ChildNodeGuard(CTextFileLoader& rkLoader) : m_rkLoader(rkLoader) {}
		~ChildNodeGuard() { m_rkLoader.SetParentNode(); }

		ChildNodeGuard(const ChildNodeGuard&)            = delete;
		ChildNodeGuard& operator=(const ChildNodeGuard&) = delete;

	private:
		CTextFileLoader& m_rkLoader;
	};

	enum
	{
		MAX_GROUP_DEPTH = 256,	// groups nested deeper make the load fail
	};

	CTextFileLoader();
	virtual ~CTextFileLoader();

	CTextFileLoader(const CTextFileLoader&)            = delete;
	CTextFileLoader& operator=(const CTextFileLoader&) = delete;

	// Reads the file through the pack manager and adds its groups to the tree. False when the
	// file cannot be read (the loader stays empty) or its groups do not close.
	bool Load(const char* c_szFileName);
	// The same over bytes already in memory, named c_szFileName in the error lines.
	bool LoadFromMemory(const char* c_szFileName, const void* c_pvData, uint32_t dwSize);
	bool IsEmpty() const { return m_strFileName.empty(); }
	const std::string& GetFileName() const { return m_strFileName; }

	void     SetTopNode();
	bool     SetChildNode(const char* c_szName);	// first child of that (lower-case) name
	bool     SetChildNodeNumbered(const char* c_szName, uint32_t dwIndex);	// "%s%02u": event07, event123
	bool     SetChildNodeByIndex(uint32_t dwIndex);
	bool     SetParentNode();	// false at the root
	uint32_t GetChildNodeCount() const;
	bool     GetCurrentNodeName(std::string* pstrName) const;	// false at the root

	// The getters of the current node: keys are looked up unchanged (pass lower case); each
	// returns false and leaves its output alone when the key is missing or has no value.
	bool GetTokenVector(const std::string& c_rstrKey, const TTokenVector** ppTokenVector) const;
	bool GetTokenString(const std::string& c_rstrKey, std::string* pstrValue) const;
	bool GetTokenInteger(const std::string& c_rstrKey, int* piValue) const;	// decimal, "12abc" is 12
	bool GetTokenDoubleWord(const std::string& c_rstrKey, uint32_t* pdwValue) const;
	bool GetTokenByte(const std::string& c_rstrKey, uint8_t* pbValue) const;
	bool GetTokenFloat(const std::string& c_rstrKey, float* pfValue) const;	// as atof
	// Exactly 2, 3 or 4 values, read as GetTokenFloat; pfValues receives that many floats.
	bool GetTokenVector2(const std::string& c_rstrKey, float* pfValues) const;
	bool GetTokenVector3(const std::string& c_rstrKey, float* pfValues) const;
	bool GetTokenVector4(const std::string& c_rstrKey, float* pfValues) const;
	bool GetTokenPosition(const std::string& c_rstrKey, float* pfValues) const;

	static void DestroyGroupNodePool();	// only while no loader is alive

private:
	bool        __LoadGroup(SGroupNode* pkNode, uint32_t dwLevel);
	bool        __GetTokenFloats(const std::string& c_rstrKey, float* pfValues, size_t uCount) const;
	SGroupNode* __NewGroupNode();
	void        __ReleaseGroupNodes();
	static void __SetGroupNodeName(SGroupNode* pkNode, const std::string& c_rstrName);
	static void __SetGroupNodeTokens(SGroupNode* pkNode, const std::string& c_rstrKey, TTokenVector&& rkValues);

	std::string              m_strFileName;
	std::vector<uint8_t>     m_kVec_bData;		// the bytes of the last load; reused while large enough
	uint32_t                 m_dwDataSize;
	CMemoryTextFileLoader    m_kTextFileLoader;
	uint32_t                 m_dwcurLineIndex;
	SGroupNode               m_kRootNode;
	SGroupNode*              m_pkCurrentNode;
	std::vector<SGroupNode*> m_kVec_pNode;		// every node taken from the pool
};

// The loader cache, keyed by the CRC-32 of the name as given. Until the keep flag is set each
// request loads the file again (the previous loader of that name is destroyed).
CTextFileLoader* GetTextFileLoader(const char* c_szFileName);
void             ClearTextFileLoaderCache();	// also destroys the node pool
void             SetTextFileLoaderCacheKeep(bool bKeep = true);
