# The login stage of the sample flow: the place of the login window and the account connection,
# which the game stream and the interface fill in.
def Open():
	pass

def Close():
	pass
