#pragma once
// Puts the prompt screens behind the application's interfaces: the console's
// "prompt" and "promptctrl", the image buttons of prompts, the message
// prompts and the prompt classes built here.
void InstallPrompts();
