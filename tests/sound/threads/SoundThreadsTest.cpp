// The file byte registry and the layer's job thread: decodes read registered bytes through the
// sound file system while the main thread registers, unregisters and plays. Run under
// ThreadSanitizer (label "tsan").
#include "tests/sound/SoundTestFixture.h"

#include "sound/SoundFileSystem.h"

#include <thread>

TEST_F(SoundManagerFixture, DecodesOnTheJobThreadWhileTheMainThreadUsesTheRegistry)
{
	for (int i = 0; i < 8; ++i)
		WriteToneFile(("t" + std::to_string(i) + ".wav").c_str(), 0.05f, 1 + i % 2);
	auto kBytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>(64, 7));
	for (int iRound = 0; iRound < 20; ++iRound)
	{
		for (int i = 0; i < 8; ++i)
		{
			const std::string c_strName = "t" + std::to_string(i) + ".wav";
			if (i % 2)
				m_kSound.PlaySound3D(float(i), 0.0f, 0.0f, c_strName.c_str());
			else
				m_kSound.PlaySound2D(c_strName.c_str());
			RegisterSoundFileBytes("other" + std::to_string(i), kBytes);
			UnregisterSoundFileBytes("other" + std::to_string((i + 3) % 8));
		}
		m_kSound.Update();
		Render(512);
		m_kSound.StopAllSound3D();
	}
	for (int i = 0; i < 8; ++i)
		WaitForDecode(("t" + std::to_string(i) + ".wav").c_str());
	m_kSound.PlaySound2D("t0.wav");	// sees the decodes finished: their bytes go
	EXPECT_EQ(CSoundBase::GetEngine()->GetResourceManager()->GetDecodeCount(), 8u);
}

TEST(SoundRegistry, LookupsFromAnotherThreadSeeWholeVectors)
{
	SSoundFileSystem kVfs;
	InitSoundFileSystem(&kVfs);
	std::thread kReader([&] {
		for (int i = 0; i < 2000; ++i)
		{
			platform::audio::TVfsFile pFile = nullptr;
			if (SoundFS_Open(&kVfs, "shared.bin", platform::audio::OPEN_MODE_READ, &pFile) != platform::audio::RESULT_SUCCESS)
				continue;
			uint8_t ab[32];
			size_t uRead = 0;
			SoundFS_Read(&kVfs, pFile, ab, sizeof(ab), &uRead);
			EXPECT_EQ(uRead, 32u);
			EXPECT_EQ(ab[31], ab[0]);
			SoundFS_Close(&kVfs, pFile);
		}
	});
	for (int i = 0; i < 2000; ++i)
	{
		RegisterSoundFileBytes("shared.bin", std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>(32, uint8_t(i))));
		if (i % 3 == 0)
			UnregisterSoundFileBytes("shared.bin");
	}
	kReader.join();
	ClearSoundFileBytes();
}
