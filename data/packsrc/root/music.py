# The music of the sample flow: the title music, looped at the music volume of the settings,
# faded out when the flow ends.
import snd

TITLE_MUSIC = "sound/loop.ogg"

def Open():
	snd.PlayMusic(TITLE_MUSIC)

def Close():
	snd.FadeOutAllMusic()
