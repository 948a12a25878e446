#pragma once
// The program-wide network start-up. POSIX sockets need no library start, so Create only marks
// the device started; it stays so that the application's start-up order keeps one place for it.
class CNetworkDevice
{
public:
	CNetworkDevice() = default;
	~CNetworkDevice() { Destroy(); }

	bool Create();		// Destroy first, then start; true when started
	void Destroy();
	bool IsStarted() const { return m_isStarted; }

private:
	bool m_isStarted = false;
};
