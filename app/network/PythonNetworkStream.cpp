/*
 * Fills the insult list from a text file in the packs, one entry per non-empty line; the presence
 * methods do nothing.
 */
#include "app/network/PythonNetworkStream.h"

#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/UldaPackManager.h"

CPythonNetworkStream::CPythonNetworkStream() = default;
CPythonNetworkStream::~CPythonNetworkStream() = default;

bool CPythonNetworkStream::LoadInsultList(const char* c_szFileName)
{
	if (!c_szFileName || !CUldaPackManager::IsInstance())
		return false;

	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return false;

	CMemoryTextFileLoader kLoader;
	kLoader.Bind(kFile.Size(), c_pvData);

	// Cleared only after the file has been opened, so a failed load keeps the old entries and a
	// repeated load replaces them.
	m_kVec_strInsult.clear();
	for (uint32_t i = 0; i < kLoader.GetLineCount(); ++i)
	{
		const std::string& c_rstrLine = kLoader.GetLineString(i);
		if (!c_rstrLine.empty())
			m_kVec_strInsult.push_back(c_rstrLine);
	}
	return true;
}

void CPythonNetworkStream::StartDiscordPresence() {}
void CPythonNetworkStream::ShutdownDiscordPresence() {}
