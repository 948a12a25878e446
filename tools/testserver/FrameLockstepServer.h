#pragma once
// The test server's side of the frame lockstep (platform/FrameLockstep.h): with K4_FRAME_LOCKSTEP
// set, the server listens on that local socket and its clock (platform::TimeGetTime, on the fixed
// frame clock) follows the frames of the client that connects there, so that the scenarios'
// times and every time limit of the server count the client's game time. Before the client
// connects and after it left, the clock moves with the real clock. One client: the first
// connection that sends a whole frame; every other one is closed. The socket's folder is made
// private (mode 0700), a path that holds anything already is refused and left as it is, and at
// the end only the socket the server made is removed.
#include "platform/Socket.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CFrameLockstepServer
{
public:
	CFrameLockstepServer() = default;
	~CFrameLockstepServer();
	CFrameLockstepServer(const CFrameLockstepServer&)            = delete;
	CFrameLockstepServer& operator=(const CFrameLockstepServer&) = delete;

	// Listens on the path K4_FRAME_LOCKSTEP names and puts the program on the fixed clock; false,
	// changing nothing, when the variable is unset (or the socket cannot be made: a line says so).
	bool Start();
	bool IsOn() const { return m_hListen != platform::INVALID_SOCKET_HANDLE; }
	// A client is in step: the server serves at its frames alone (Turn), never in the middle of
	// one, so that an answer never reaches a frame earlier because the server happened to be quick.
	bool IsLinked() const { return m_hPeer != platform::INVALID_SOCKET_HANDLE; }

	// One turn of the server's loop, in place of its pause: waits at most a millisecond for the
	// client's next frame. At a frame it serves (fnServe) what came in the frame before with that
	// frame's time, moves the clock to the new frame, serves again and answers the client, whose
	// frame then goes on to read what was sent.
	void Turn(const std::function<void()>& fnServe);

private:
	enum { CANDIDATES_MAX = 8 };	// connections waiting to send their first frame
	struct SCandidate
	{
		platform::TSocket hSocket;
		uint8_t           abyIn[4];
		int               iInBytes;
	};

	void __RunFree();			// the clock moves with the real clock from where it stands
	void __AcceptCandidates();	// takes waiting connections; closes them once a client is in step
	bool __PickClient();		// true when a candidate's first frame came whole: it is the client now

	std::vector<SCandidate> m_kCandidates;

	std::string       m_strPath;
	platform::TSocket m_hListen = platform::INVALID_SOCKET_HANDLE;
	platform::TSocket m_hPeer   = platform::INVALID_SOCKET_HANDLE;
	bool              m_bHasFrame   = false;	// the peer's first frame set the offset
	uint32_t          m_dwOffset    = 0;		// the server's clock minus the client's
	uint32_t          m_dwFreeBase  = 0;		// the clock when it began to run free
	uint64_t          m_qwFreeStart = 0;		// the real clock's ticks then
	uint8_t           m_abyIn[4]    = {};
	int               m_iInBytes    = 0;
};
