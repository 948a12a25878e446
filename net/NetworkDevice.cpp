/*
 * Keeps a started flag that Create sets and Destroy clears.
 */
#include "net/NetworkDevice.h"

bool CNetworkDevice::Create()
{
	Destroy();
	m_isStarted = true;
	return true;
}

void CNetworkDevice::Destroy()
{
	m_isStarted = false;
}
