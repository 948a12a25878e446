#pragma once
// The account server connection of the login: a handshake chain (phase, time handshake, ping),
// then the account login packet (header 111) on phase 10, then an authentication chain that
// waits for the login key (150), a refusal (7) or an extra challenge (116, 201, 202). A granted
// key goes to the game stream (IAbstractGameStream) together with the game server's address,
// and the connection closes. The server packets have fixed sizes and no header map. Each chain
// step handles at most one packet per frame and only when it is next in the input; a header no
// step of the state names ends the connection (error line, the handler's "OnConnectFailure").
#include "base/Singleton.h"
#include "net/NetworkStream.h"
#include "script/PythonUtils.h"

#include <cstdint>
#include <string>

// The login random value: 16 bytes held for the whole program, new at every account connection
// request, sent in the account login packet and in the game stream's login-by-key packet.
const uint8_t* GetLoginRandomValue();			// 16 bytes
void           RenewLoginRandomValue();			// from the system's random source

class CAccountConnector : public CNetworkStream, public CSingleton<CAccountConnector>
{
public:
	enum EState
	{
		STATE_IDLE      = 0,
		STATE_HANDSHAKE = 1,
		STATE_AUTH      = 2,
	};
	enum
	{
		RECV_BUFFER_SIZE   = 131072,
		SEND_BUFFER_SIZE   = 2048,
		LOGIN_PACKET_SIZE  = 695,
		PHASE_AUTH         = 10,
		LOGIN_TIMEOUT_SECONDS = 15,	// from the connection to the server's answer to the login
	};

	CAccountConnector();
	~CAccountConnector() override;

	// The three login texts (net.SetLoginInfo stores them here and in the game stream).
	void SetLoginInfo(const char* c_szID, const char* c_szPassword, const char* c_szThird);
	void SetHandler(PyObject* poHandler) { m_kHandler.Set(poHandler); }
	void ClearLoginSecrets();							// password and third text, wiped

	// Draws a new login random value, keeps the game address for the hand-over, clears the
	// state and connects to the account server (3-second deadline).
	bool Connect(const char* c_szGameAddress, int iGamePort, const char* c_szAccountAddress, int iAccountPort);
	// Remembers the game address and draws the random value only (the probing connect of
	// net.ConnectToAccountServer connects by itself afterwards).
	void PrepareConnect(const char* c_szGameAddress, int iGamePort);
	void Process();										// the stream's step, then the state's chain

	// The challenge answers (headers 108, 201, 202); false with their error line on a full buffer.
	bool SendChinaMatrixCardPacket(const char* c_szAnswer);
	bool SendRunupMatrixCardPacket(const char* c_szAnswer);
	bool SendNEWQOTZPasspodAnswerPacket(const char* c_szAnswer);

	int                GetState() const       { return m_iState; }
	int                GetGamePort() const    { return m_iGamePort; }
	void               CallConnectFailure()   { OnConnectFailure(); }	// the failed probe of net.ConnectToAccountServer
	// A server that takes the connection but gives neither the login's result nor a challenge
	// within this time (again after each challenge answer) is a failed connect: a line, the
	// connection closed, the handler's "OnConnectFailure". A login never hangs. Tests shorten it.
	// So is a connection that breaks before the login's answer without a challenge answered (a
	// reply that fails its signature check, a bad frame, the server's close).
	void               SetLoginTimeout(int iSeconds) { m_iLoginTimeout = iSeconds; }
	// The chains over bytes that did not come from the socket, in the given state (fuzzing and
	// table tests); runs the state's chain until it stops taking packets.
	void ProcessStateBytes(int iState, const uint8_t* c_pbData, size_t uSize);

protected:
	void OnConnectSuccess() override;
	void OnConnectFailure() override;
	void OnRemoteDisconnect() override;
	void OnDisconnect() override;

private:
	using THandler = bool (CAccountConnector::*)();

	void __ClearState();
	bool __ProcessState();
	bool __TryRecvHeader(uint8_t byHeader, int iSize, THandler pfnHandler);
	bool __RefuseUnknownHeader();
	bool __HandshakeState_RecvPhase();
	bool __HandshakeState_RecvHandshake();
	bool __HandshakeState_RecvPing();
	bool __AuthState_RecvEmpty();
	bool __AuthState_RecvAuthSuccess();
	bool __AuthState_RecvFailure();
	bool __AuthState_RecvChinaMatrixCard();
	bool __AuthState_RecvRunupMatrixQuiz();
	bool __AuthState_RecvNEWQOTZPasspodRequest();
	bool __SendAnswer(uint8_t byHeader, const char* c_szAnswer, size_t uField);
	void __ArmLoginDeadline();
	bool __CheckLoginDeadline();

	std::string      m_strID;
	std::string      m_strPassword;
	std::string      m_strThird;
	std::string      m_strGameAddress;
	int              m_iGamePort        = 0;
	int              m_iState           = STATE_IDLE;
	int              m_iChallenge       = 0;
	int              m_iLoginTimeout    = LOGIN_TIMEOUT_SECONDS;
	int64_t          m_llLoginDeadline  = 0;	// calendar seconds; 0 while nothing is awaited
	bool             m_bAnswered        = false;	// the server refused the login (packet 7)
	CScriptObjectRef m_kHandler;
};
