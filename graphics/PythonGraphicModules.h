#pragma once
// Init functions of the graphics core's script modules.
void initgrp();
void initgrpImage();
void initrenderTarget();
