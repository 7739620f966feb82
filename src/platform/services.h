// The OS services the loader calls, under the names it calls them by. Each forwards to the
// backend installed at start-up (backend.h): the Linux machine, or the test backend.
#pragma once

#include "platform/win_types.h"

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL SetCommTimeouts(HANDLE hFile, const COMMTIMEOUTS* lpCommTimeouts);
BOOL GetCommState(HANDLE hFile, DCB* lpDCB);
BOOL SetCommState(HANDLE hFile, const DCB* lpDCB);
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);
BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* lpOverlapped);
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* lpOverlapped);
BOOL CloseHandle(HANDLE hObject);
// Why the last CreateFileW of this thread failed (ERROR_SUCCESS after one that did not).
DWORD GetLastError();

DWORD GetTickCount();
void Sleep(DWORD dwMilliseconds);

DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* pSystemPowerStatusEx2, DWORD dwLen,
                              BOOL fUpdate);
HANDLE CreateThread(void* lpThreadAttributes, DWORD dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter, DWORD dwCreationFlags,
                    DWORD* lpThreadId);
void SystemIdleTimerReset();
BOOL MessageBeep(UINT uType);
